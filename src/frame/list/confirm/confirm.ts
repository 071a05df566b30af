import { createApp, h, ref, watch } from 'vue'
import { showErrorToast } from '@/client/http'
import ConfirmDialog from './ConfirmDialog.vue'
import type { ConfirmHandle, ConfirmOptions } from './types'

/** A closed dialog is removed after its closing animation. */
export const CLOSE_ANIMATION_MS = 200

// Each confirmation is an app of its own: its element ids get their own prefix, so that they
// never repeat those of the page or of a dialog it opens over (the title names the right one).
let opened = 0

/** Opens a confirmation; the handle closes it from outside. */
export function openConfirmDialog(options: ConfirmOptions): ConfirmHandle {
  const container = document.createElement('div')
  document.body.appendChild(container)
  const open = ref(true)
  const app = createApp({
    render: () =>
      h(ConfirmDialog, {
        options,
        open: open.value,
        'onUpdate:open': (next: boolean) => (open.value = next),
      }),
  })
  app.config.idPrefix = `confirm-${++opened}`
  app.mount(container)
  const stop = watch(open, (isOpen) => {
    if (isOpen) return
    stop()
    setTimeout(() => {
      app.unmount()
      container.remove()
    }, CLOSE_ANIMATION_MS)
  })
  return { close: () => (open.value = false) }
}

export interface DeleteConfirmOptions {
  title?: string
  content?: ConfirmOptions['content']
  acknowledgement?: string
  okText?: string
  onDelete: () => unknown
}

let openDelete: ConfirmHandle | undefined

/**
 * The delete confirmation: a destructive dialog titled "确认删除" whose failures
 * are shown as the request layer's error toast. While one is open, a second call
 * returns it.
 */
export function confirmDelete(options: DeleteConfirmOptions): ConfirmHandle {
  if (openDelete) return openDelete
  const release = () => {
    if (openDelete === handle) openDelete = undefined
  }
  const handle: ConfirmHandle = openConfirmDialog({
    title: options.title ?? '确认删除',
    content: options.content,
    acknowledgement: options.acknowledgement,
    destructive: true,
    confirmText: options.okText ?? '确认删除',
    onConfirm: async () => {
      await options.onDelete()
      release()
    },
    onCancel: release,
    onError: (error) => showErrorToast(error),
  })
  const close = handle.close
  handle.close = () => {
    release()
    close()
  }
  openDelete = handle
  return handle
}

export interface DiscardGuardOptions {
  /** A save is running: close requests are ignored. */
  saving: () => boolean
  /** The form has unsaved changes. */
  dirty: () => boolean
  /** Closes the editing dialog. */
  close: () => void
  /** The dialog's own closing action, run before it closes. */
  onClose?: () => void
}

/** The close request of an editing dialog: asks "放弃未保存的修改？" when there are changes. */
export function useDiscardGuard(options: DiscardGuardOptions): () => void {
  const discard = () => {
    options.onClose?.()
    options.close()
  }
  return () => {
    if (options.saving()) return
    if (!options.dirty()) {
      discard()
      return
    }
    openConfirmDialog({
      title: '放弃未保存的修改？',
      destructive: true,
      confirmText: '放弃修改',
      cancelText: '继续编辑',
      onConfirm: discard,
    })
  }
}

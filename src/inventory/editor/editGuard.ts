import type { ConfirmHandle, ConfirmOptions } from '@/frame/list'

export interface EditGuardOptions {
  /** A save is running: leaving is ignored. */
  saving: () => boolean
  /** The form has unsaved changes. */
  dirty: () => boolean
  /** Leaves editing (or closes the dialog). */
  leave: () => void
  /** Opens the confirmation. */
  confirm: (options: ConfirmOptions) => ConfirmHandle
}

/**
 * Leaving the editing of an account: at once without changes, after "放弃修改" with them.
 * Only one such question is open at a time; `close` takes it away.
 */
export function createEditGuard(options: EditGuardOptions) {
  let question: ConfirmHandle | undefined
  /** Asks to leave; `leave` replaces the usual way out (closing instead of leaving editing). */
  function request(leave: () => void = options.leave): void {
    if (options.saving() || question) return
    if (!options.dirty()) {
      leave()
      return
    }
    question = options.confirm({
      title: '放弃修改',
      content: '修改的资料尚未保存，放弃后将丢失',
      destructive: true,
      confirmText: '放弃修改',
      cancelText: '继续编辑',
      onConfirm: () => {
        question = undefined
        leave()
      },
      onCancel: () => (question = undefined),
    })
  }
  function close(): void {
    question?.close()
    question = undefined
  }
  return { request, close }
}

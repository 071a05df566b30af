import { computed, markRaw, reactive } from 'vue'
import { isApiError } from '@/client/http'
import type { PhonePicture } from '@/inventory/api/phoneUploads'
import type { PreparedPicture } from '@/inventory/form/picture'

export type PhoneItemStatus = 'waiting' | 'sending' | 'done' | 'failed'

export interface PhoneQueueItem {
  id: number
  file: File
  /** Local preview address, released by `dispose`. */
  preview: string
  purpose: string
  status: PhoneItemStatus
  message: string
}

export interface PhoneQueueDeps {
  prepare: (file: File) => Promise<PreparedPicture>
  send: (picture: PhonePicture) => Promise<void>
  preview: (file: File) => string
  release: (address: string) => void
}

export const SEND_FAILED = '上传失败'
export const UPLOAD_EXPIRED = '二维码已失效，请在电脑上重新打开「手机扫码上传」'

const failureText = (error: unknown) =>
  error instanceof Error && error.message ? error.message : SEND_FAILED

/**
 * The phone page's pictures: new ones go first in the list and are sent one after another
 * in the order they were picked. A 404 answer means the upload has ended on the desktop or
 * expired: nothing more is sent, picked or retried.
 */
export function createPhoneQueue(deps: PhoneQueueDeps) {
  const state = reactive({ items: [] as PhoneQueueItem[], expired: false })
  const pending: PhoneQueueItem[] = []
  let nextId = 1
  let running: Promise<void> | undefined

  function expire(): void {
    state.expired = true
    for (const item of pending.splice(0)) {
      item.status = 'failed'
      item.message = UPLOAD_EXPIRED
    }
  }

  async function sendOne(item: PhoneQueueItem): Promise<void> {
    item.status = 'sending'
    item.message = ''
    try {
      const picture = await deps.prepare(item.file)
      await deps.send({ ...picture, purpose: item.purpose })
      item.status = 'done'
    } catch (error) {
      item.status = 'failed'
      if (isApiError(error) && error.status === 404) {
        item.message = UPLOAD_EXPIRED
        expire()
      } else {
        item.message = failureText(error)
      }
    }
  }

  async function drain(): Promise<void> {
    for (let item = pending.shift(); item; item = pending.shift()) {
      if (state.expired) break
      await sendOne(item)
    }
    running = undefined
  }

  function start(): Promise<void> {
    running ??= drain()
    return running
  }

  /** Adds picked files with a purpose; answers when the queue has run dry. */
  function add(files: Iterable<File>, purpose: string): Promise<void> {
    if (state.expired) return Promise.resolve()
    const added = Array.from(files, (file) =>
      reactive<PhoneQueueItem>({
        id: nextId++,
        file: markRaw(file),
        preview: deps.preview(file),
        purpose,
        status: 'waiting',
        message: '',
      }),
    )
    if (added.length === 0) return running ?? Promise.resolve()
    state.items.unshift(...added)
    pending.push(...added)
    return start()
  }

  /** Sends a failed picture again (not after expiry). */
  function retry(id: number): Promise<void> {
    const item = state.items.find((candidate) => candidate.id === id)
    if (!item || item.status !== 'failed' || state.expired) return running ?? Promise.resolve()
    item.status = 'waiting'
    item.message = ''
    pending.push(item)
    return start()
  }

  function dispose(): void {
    pending.splice(0)
    for (const item of state.items) deps.release(item.preview)
  }

  const done = computed(() => state.items.filter((item) => item.status === 'done').length)
  const total = computed(() => state.items.length)

  return { state, done, total, add, retry, dispose }
}

export type PhoneQueue = ReturnType<typeof createPhoneQueue>

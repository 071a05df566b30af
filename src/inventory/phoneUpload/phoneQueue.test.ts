import { describe, expect, it, vi } from 'vitest'
import { ApiError } from '@/client/http'
import type { PhonePicture } from '@/inventory/api/phoneUploads'
import { createPhoneQueue, UPLOAD_EXPIRED } from './phoneQueue'

const file = (name: string) => new File([name], name, { type: 'image/png' })

/** A queue whose sends wait until the test settles them, one by one. */
function harness(prepareFails: Record<string, string> = {}) {
  const sends: { picture: PhonePicture; settle: (error?: Error) => void }[] = []
  let inFlight = 0
  let mostInFlight = 0
  const release = vi.fn()
  const queue = createPhoneQueue({
    prepare: async (picked) => {
      const failure = prepareFails[picked.name]
      if (failure) throw new Error(failure)
      return { data: picked.name, mimeType: 'image/png' }
    },
    send: (picture) =>
      new Promise<void>((resolve, reject) => {
        inFlight += 1
        mostInFlight = Math.max(mostInFlight, inFlight)
        sends.push({
          picture,
          settle: (error) => {
            inFlight -= 1
            if (error === undefined) resolve()
            else reject(error)
          },
        })
      }),
    preview: (picked) => `blob:${picked.name}`,
    release,
  })
  const flush = () => new Promise((resolve) => setTimeout(resolve, 0))
  let settled = 0
  /** Settles the sends one after another as they arrive. */
  async function settleNext(error?: Error) {
    await flush()
    const next = sends.find((_send, index) => index === settled)
    if (!next) throw new Error('no send waiting')
    settled += 1
    next.settle(error)
    await flush()
  }
  const view = () =>
    queue.state.items.map((item) => [item.file.name, item.purpose, item.status, item.message])
  return { queue, sends, settleNext, flush, view, release, mostInFlight: () => mostInFlight }
}

describe('phone picture queue', () => {
  it('lists new pictures first and sends them one after another in picking order', async () => {
    const h = harness()
    void h.queue.add([file('a'), file('b')], 'cover')
    await h.flush()
    void h.queue.add([file('c')], 'wallet')
    expect(h.view().map(([name]) => name)).toEqual(['c', 'a', 'b'])
    await h.settleNext()
    await h.settleNext()
    await h.settleNext()
    expect(h.sends.map(({ picture }) => [picture.data, picture.purpose])).toEqual([
      ['a', 'cover'],
      ['b', 'cover'],
      ['c', 'wallet'],
    ])
    expect(h.mostInFlight()).toBe(1)
    expect([h.queue.done.value, h.queue.total.value]).toEqual([3, 3])
  })

  it('marks failures per picture, goes on with the others and retries a failed one', async () => {
    const h = harness({ b: '图片无法读取' })
    const drained = h.queue.add([file('a'), file('b'), file('c'), file('d')], 'game')
    await h.settleNext(new ApiError(429, 'TOO_MANY_REQUESTS', '上传太频繁，请稍后再试'))
    await h.settleNext(new Error(''))
    await h.settleNext()
    await drained
    expect(h.view()).toEqual([
      ['a', 'game', 'failed', '上传太频繁，请稍后再试'],
      ['b', 'game', 'failed', '图片无法读取'],
      ['c', 'game', 'failed', '上传失败'],
      ['d', 'game', 'done', ''],
    ])
    expect([h.queue.done.value, h.queue.total.value]).toEqual([1, 4])

    void h.queue.retry(h.queue.state.items[0]!.id)
    expect(h.view()[0]).toEqual(['a', 'game', 'sending', ''])
    await h.settleNext()
    expect(h.view()[0]).toEqual(['a', 'game', 'done', ''])
    expect(h.sends).toHaveLength(4)
    // A picture that is not failed is not sent again.
    void h.queue.retry(h.queue.state.items[3]!.id)
    await h.flush()
    expect(h.sends).toHaveLength(4)
  })

  it('stops everything once the upload has expired', async () => {
    const h = harness()
    void h.queue.add([file('a'), file('b'), file('c')], 'game')
    await h.settleNext()
    await h.settleNext(new ApiError(404, 'NOT_FOUND', '二维码已失效'))
    expect(h.queue.state.expired).toBe(true)
    expect(h.view()).toEqual([
      ['a', 'game', 'done', ''],
      ['b', 'game', 'failed', UPLOAD_EXPIRED],
      ['c', 'game', 'failed', UPLOAD_EXPIRED],
    ])
    await h.queue.retry(h.queue.state.items[1]!.id)
    await h.queue.add([file('d')], 'game')
    await h.flush()
    expect(h.sends).toHaveLength(2)
    expect(h.queue.total.value).toBe(3)
  })

  it('releases every local preview on dispose', async () => {
    const h = harness()
    void h.queue.add([file('a'), file('b')], 'game')
    h.queue.dispose()
    expect(h.release.mock.calls.map(([address]) => address).sort()).toEqual(['blob:a', 'blob:b'])
  })
})

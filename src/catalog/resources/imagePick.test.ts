import { beforeEach, describe, expect, it, vi } from 'vitest'
import { COVER_RULE, ICON_RULE, imageProblem, latestImagePick } from './imagePick'

const toasts = vi.hoisted(() => ({ error: vi.fn() }))
vi.mock('@/ui/toast', () => ({ notify: toasts }))
beforeEach(() => toasts.error.mockReset())

const file = (type: string, size: number) => new File([new Uint8Array(size)], 'pic', { type })

describe('imageProblem', () => {
  it.each([
    ['icon', ICON_RULE, 'image/png', 2_097_152, undefined],
    ['icon', ICON_RULE, 'image/png', 2_097_153, '请选择2MiB以内的PNG或JPEG图片'],
    ['icon', ICON_RULE, 'image/webp', 10, '请选择2MiB以内的PNG或JPEG图片'],
    ['cover', COVER_RULE, 'image/webp', 10, undefined],
    ['cover', COVER_RULE, 'image/jpeg', 5_242_881, '图片超过5MiB，无法上传'],
    ['cover', COVER_RULE, 'image/gif', 10, '请选择PNG、JPEG或WebP图片'],
  ])('%s %s of %i bytes → %s', (_, rule, type, size, message) => {
    expect(imageProblem(file(type, size), rule)).toBe(message)
  })
})

describe('latestImagePick', () => {
  function deferredReads() {
    const pending: { resolve: (url: string) => void; reject: (error: Error) => void }[] = []
    const read = () => new Promise<string>((resolve, reject) => pending.push({ resolve, reject }))
    return { pending, read }
  }

  it('applies only the latest pick: an older read that ends later is dropped', async () => {
    const applied: string[] = []
    const { pending, read } = deferredReads()
    const picker = latestImagePick(COVER_RULE, (url) => applied.push(url), read)
    const first = picker.pick(file('image/png', 10))
    const second = picker.pick(file('image/png', 10))
    pending[1]!.resolve('data:second')
    pending[0]!.resolve('data:first')
    await Promise.all([first, second])
    expect(applied).toEqual(['data:second'])
  })

  it('drops a running read after a removal, and reports only the latest failed read', async () => {
    const applied: string[] = []
    const { pending, read } = deferredReads()
    const picker = latestImagePick(ICON_RULE, (url) => applied.push(url), read)
    const dropped = picker.pick(file('image/jpeg', 10))
    picker.remove()
    pending[0]!.resolve('data:late')
    await dropped
    expect(applied).toEqual([''])

    const failed = picker.pick(file('image/jpeg', 10))
    pending[1]!.reject(new Error('broken'))
    await failed
    expect(toasts.error).toHaveBeenCalledWith('无法读取游戏图标')
    expect(applied).toEqual([''])
  })
})

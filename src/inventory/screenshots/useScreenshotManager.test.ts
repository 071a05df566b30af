import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, shallowRef } from 'vue'
import { flushPromises } from '@vue/test-utils'
import { ApiError } from '@/client/http'
import type { ScreenshotReference } from '@/inventory/accounts/types'
import { useLocalScreenshots, useScreenshotManager } from './useScreenshotManager'

const { http, success } = vi.hoisted(() => ({
  http: { get: vi.fn(), post: vi.fn(), delete: vi.fn() },
  success: vi.fn(),
}))
vi.mock('@/client/http', async (original) => ({
  ...(await original<typeof import('@/client/http')>()),
  http,
}))
vi.mock('@/ui/toast', () => ({ notify: { success, error: vi.fn() } }))

const BASE = '/game-accounts/a1/screenshots'
const picture = (data: string) => ({ data, mimeType: 'image/png' })

function setup(initial: ScreenshotReference[]) {
  const references = shallowRef(initial)
  const reload = vi.fn(async () => {
    references.value = [...references.value]
  })
  const manager = useScreenshotManager({
    accountId: () => 'a1',
    references: () => references.value,
    reload,
  })
  return { manager, references, reload }
}

const calls = (mock: typeof http.post) => mock.mock.calls.map((call) => [call[0], call[1]])

beforeEach(() => {
  http.get.mockImplementation(async (path: string) => picture(`content of ${path}`))
  http.post.mockResolvedValue(undefined)
  http.delete.mockResolvedValue(undefined)
})
afterEach(() => {
  vi.clearAllMocks()
  document.body.innerHTML = ''
})

describe('screenshot manager of an existing account', () => {
  it('lists labelled pictures with their content and loads each once', async () => {
    const { manager, reload } = setup([
      { id: 's1', purpose: 'cover' },
      { id: 's2', purpose: 'unknown' },
      { id: 's3', purpose: 'sale_receipt' },
    ])
    await flushPromises()
    expect(manager.images.value.map((image) => [image.id, image.label])).toEqual([
      ['s1', '首图'],
      ['s3', '收款截图'],
    ])
    expect(manager.images.value[0]!.picture).toEqual(picture(`content of ${BASE}/s1`))
    await reload()
    await flushPromises()
    expect(http.get).toHaveBeenCalledTimes(2)
  })

  it('tries a failed load again on the next showing', async () => {
    http.get.mockRejectedValueOnce(new ApiError(500, 'E', '失败'))
    const { manager, reload } = setup([{ id: 's1', purpose: 'cover' }])
    await flushPromises()
    expect(manager.images.value[0]!.picture).toBeNull()
    await reload()
    await flushPromises()
    expect(http.get).toHaveBeenCalledTimes(2)
    expect(manager.images.value[0]!.picture).not.toBeNull()
  })

  it('uploads one after another, keeps the local content and reloads even after a failure', async () => {
    const { manager, references, reload } = setup([])
    http.post
      .mockResolvedValueOnce({ id: 'n1' })
      .mockRejectedValueOnce(new ApiError(500, 'E', '失败'))
    await expect(
      manager.add('product_detail', [picture('a'), picture('b'), picture('c')]),
    ).rejects.toBeInstanceOf(ApiError)
    expect(calls(http.post)).toEqual([
      [BASE, { ...picture('a'), purpose: 'product_detail' }],
      [BASE, { ...picture('b'), purpose: 'product_detail' }],
    ])
    expect(reload).toHaveBeenCalledTimes(1)
    references.value = [{ id: 'n1', purpose: 'product_detail' }]
    await flushPromises()
    expect(http.get).not.toHaveBeenCalled()
    expect(manager.images.value[0]!.picture).toEqual(picture('a'))
  })

  it('replaces a many-picture slot entry: the new picture takes the old place', async () => {
    const { manager, reload } = setup([
      { id: 'd1', purpose: 'product_detail' },
      { id: 'w', purpose: 'wallet' },
      { id: 'd2', purpose: 'product_detail' },
    ])
    await flushPromises()
    http.post.mockResolvedValueOnce({ id: 'new' })
    await manager.replace(manager.images.value[0]!, picture('x'))
    expect(calls(http.post)).toEqual([
      [BASE, { ...picture('x'), purpose: 'product_detail' }],
      [`${BASE}/order`, { ids: ['new', 'w', 'd2'] }],
    ])
    expect(http.delete.mock.calls[0]![0]).toBe(`${BASE}/d1`)
    expect(reload).toHaveBeenCalledTimes(1)
  })

  it('replaces a one-picture slot by uploading only', async () => {
    const { manager, reload } = setup([{ id: 'c', purpose: 'cover' }])
    await flushPromises()
    http.post.mockResolvedValueOnce({ id: 'new' })
    await manager.replace(manager.images.value[0]!, picture('x'))
    expect(calls(http.post)).toEqual([[BASE, { ...picture('x'), purpose: 'cover' }]])
    expect(http.delete).not.toHaveBeenCalled()
    expect(reload).toHaveBeenCalledTimes(1)
  })

  it('moves forward across other purposes and leaves the first of its purpose alone', async () => {
    const { manager, reload } = setup([
      { id: 'd1', purpose: 'product_detail' },
      { id: 'a', purpose: 'attribute' },
      { id: 'd2', purpose: 'product_detail' },
    ])
    await flushPromises()
    const [first, , second] = manager.images.value
    await manager.move(first!)
    expect(http.post).not.toHaveBeenCalled()
    expect(reload).not.toHaveBeenCalled()
    await manager.move(second!)
    expect(calls(http.post)).toEqual([[`${BASE}/order`, { ids: ['d2', 'a', 'd1'] }]])
    expect(reload).toHaveBeenCalledTimes(1)
  })

  it('deletes only after confirmation, then tells and reloads', async () => {
    vi.useFakeTimers()
    try {
      const { manager, reload } = setup([{ id: 'w', purpose: 'wallet' }])
      await flushPromises()
      await manager.remove(manager.images.value[0]!)
      await flushPromises()
      const dialog = document.querySelector('[role="dialog"]')!
      expect(dialog.textContent).toContain('删除截图')
      expect(dialog.textContent).toContain('确认删除这张QQ钱包？删除后无法恢复')
      expect(http.delete).not.toHaveBeenCalled()
      const button = [...document.querySelectorAll('button')].find(
        (item) => item.textContent?.trim() === '确认删除',
      )!
      button.click()
      await flushPromises()
      await vi.runAllTimersAsync()
      expect(http.delete.mock.calls[0]![0]).toBe(`${BASE}/w`)
      expect(success).toHaveBeenCalledWith('图片已删除')
      expect(reload).toHaveBeenCalledTimes(1)
    } finally {
      vi.useRealTimers()
    }
  })
})

describe('pictures of a new account', () => {
  it('keeps one picture per one-picture purpose and moves within a purpose', async () => {
    const local = useLocalScreenshots()
    await local.add('cover', [picture('c1')])
    await local.add('product_detail', [picture('d1')])
    await local.add('wallet', [picture('w')])
    await local.add('product_detail', [picture('d2')])
    await local.add('cover', [picture('c2')])
    await nextTick()
    const data = () => local.pendingImages.value.map((item) => item.data)
    expect(data()).toEqual(['d1', 'w', 'd2', 'c2'])
    const images = local.images.value
    expect(new Set(images.map((image) => image.id)).size).toBe(4)
    await local.move(images[2]!)
    expect(data()).toEqual(['d2', 'w', 'd1', 'c2'])
    await local.move(images[1]!)
    expect(data()).toEqual(['d2', 'w', 'd1', 'c2'])
    await local.replace(local.images.value[0]!, picture('r'))
    await local.remove(local.images.value[1]!)
    expect(local.pendingImages.value).toEqual([
      { ...picture('r'), purpose: 'product_detail' },
      { ...picture('d1'), purpose: 'product_detail' },
      { ...picture('c2'), purpose: 'cover' },
    ])
  })
})

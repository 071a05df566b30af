import { afterEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import type { ScreenshotReference } from '@/inventory/accounts/types'
import ScreenshotPanel from './ScreenshotPanel.vue'

const { http } = vi.hoisted(() => ({ http: { get: vi.fn(), post: vi.fn(), delete: vi.fn() } }))
vi.mock('@/client/http', async (original) => ({
  ...(await original<typeof import('@/client/http')>()),
  http,
}))

function mountPanel(references: ScreenshotReference[], extra: Record<string, unknown> = {}) {
  http.get.mockResolvedValue({ data: 'AA==', mimeType: 'image/png' })
  return mount(ScreenshotPanel, {
    props: { accountId: 'a1', number: 'A1', references, canEdit: false, ...extra },
  })
}

afterEach(() => vi.clearAllMocks())

describe('screenshot panel', () => {
  it('shows the pictures of other flows read-only with their notes, and counts all', async () => {
    const wrapper = mountPanel([
      { id: 'c', purpose: 'cover' },
      { id: 'r', purpose: 'sale_receipt' },
      { id: 'x', purpose: 'unknown' },
    ])
    await flushPromises()
    expect(wrapper.text()).toContain('共 2 张')
    const receipts = wrapper.get('section[aria-label="收款截图"]')
    expect(receipts.text()).toContain('业务流程生成，不可修改')
    expect(receipts.find('[aria-label="删除图片"]').exists()).toBe(false)
    expect(wrapper.find('section[aria-label="属性图片"]').exists()).toBe(false)
    expect(wrapper.find('[aria-label="上传首图"]').exists()).toBe(false)
    expect(wrapper.text()).not.toContain('暂无截图')
  })

  it.each([
    ['nothing to show', { canEdit: false }, true, false],
    ['editable without phone upload', { canEdit: true }, false, false],
    ['editable with phone upload', { canEdit: true, phoneAvailable: true }, false, true],
  ])('%s', (_name, props, empty, phone) => {
    const wrapper = mountPanel([], props)
    expect(wrapper.text().includes('暂无截图')).toBe(empty)
    const button = wrapper.findAll('button').find((item) => item.text() === '手机扫码上传')
    expect(!!button).toBe(phone)
    if (!button) return
    void button.trigger('click')
    expect(wrapper.emitted('openPhone')).toHaveLength(1)
  })

  it('reports a change after moving a picture', async () => {
    const wrapper = mountPanel(
      [
        { id: 'd1', purpose: 'product_detail' },
        { id: 'd2', purpose: 'product_detail' },
      ],
      { canEdit: true },
    )
    http.post.mockResolvedValue(undefined)
    await flushPromises()
    await wrapper.get('[aria-label="前移图片"]').trigger('click')
    await flushPromises()
    expect(http.post).toHaveBeenCalledWith(
      '/game-accounts/a1/screenshots/order',
      { ids: ['d2', 'd1'] },
      expect.anything(),
    )
    expect(wrapper.emitted('changed')).toHaveLength(1)
  })
})

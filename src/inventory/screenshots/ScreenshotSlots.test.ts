import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import ScreenshotSlots from './ScreenshotSlots.vue'
import type { ScreenshotImage } from './slots'

const { notify, preparePicture } = vi.hoisted(() => ({
  notify: { success: vi.fn(), error: vi.fn() },
  preparePicture: vi.fn(),
}))
vi.mock('@/ui/toast', () => ({ notify }))
vi.mock('@/inventory/form/picture', async (original) => ({
  ...(await original<typeof import('@/inventory/form/picture')>()),
  preparePicture,
}))

const file = (name: string) => new File([name], name, { type: 'image/png' })
const image = (id: string, purpose: string, label: string): ScreenshotImage => ({
  id,
  purpose,
  label,
  picture: { data: id, mimeType: 'image/png' },
})

function mountSlots(images: ScreenshotImage[] = []) {
  const operations = { add: vi.fn(), replace: vi.fn(), remove: vi.fn(), move: vi.fn() }
  const wrapper = mount(ScreenshotSlots, {
    props: { images, editable: true, label: '账号 A1', ...operations },
    attachTo: document.body,
  })
  return { wrapper, ...operations }
}

function drop(target: Element, files: File[]): void {
  const event = new Event('drop', { bubbles: true, cancelable: true })
  Object.defineProperty(event, 'dataTransfer', { value: { files } })
  target.dispatchEvent(event)
}

function paste(files: File[]): void {
  const event = new Event('paste', { bubbles: true, cancelable: true })
  Object.defineProperty(event, 'clipboardData', { value: { files } })
  document.dispatchEvent(event)
}

const slot = (purpose: string) => document.querySelector(`[data-slot-purpose="${purpose}"]`)!

beforeEach(() => {
  preparePicture.mockImplementation(async (picked: File) => {
    if (picked.name === 'bad') throw new Error('图片无法读取')
    return { data: picked.name, mimeType: 'image/png' }
  })
})
afterEach(() => {
  vi.clearAllMocks()
  document.body.innerHTML = ''
})

describe('screenshot slots', () => {
  it.each([
    ['an empty one-picture slot takes the last file', [], 'add', ['cover', [{ data: 'c' }]]],
    [
      'a filled one-picture slot has its picture replaced by the last file',
      [image('old', 'cover', '首图')],
      'replace',
      [{ id: 'old' }, { data: 'c' }],
    ],
  ] as const)('%s', async (_name, images, called, args) => {
    const mounted = mountSlots([...images])
    drop(slot('cover'), [file('a'), file('b'), file('c')])
    await flushPromises()
    expect(mounted[called]).toHaveBeenCalledTimes(1)
    expect(mounted[called].mock.calls[0]).toMatchObject(args)
    mounted.wrapper.unmount()
  })

  it('skips a file that fails to prepare and shows its error', async () => {
    const { wrapper, add } = mountSlots()
    drop(slot('product_detail'), [file('a'), file('bad'), file('b')])
    await flushPromises()
    expect(notify.error).toHaveBeenCalledWith('图片无法读取')
    expect(add).toHaveBeenCalledWith('product_detail', [
      { data: 'a', mimeType: 'image/png' },
      { data: 'b', mimeType: 'image/png' },
    ])
    wrapper.unmount()
  })

  it('pastes into the slot under the pointer, and nowhere without one', async () => {
    const { wrapper, add } = mountSlots()
    paste([file('a')])
    await flushPromises()
    expect(add).not.toHaveBeenCalled()
    slot('internal').dispatchEvent(new MouseEvent('mouseenter'))
    paste([file('a')])
    await flushPromises()
    expect(add).toHaveBeenCalledWith('internal', [{ data: 'a', mimeType: 'image/png' }])
    wrapper.unmount()
  })

  it('runs one change per slot at a time', async () => {
    let finish!: () => void
    const { wrapper, add } = mountSlots()
    add.mockImplementationOnce(() => new Promise<void>((resolve) => (finish = resolve)))
    drop(slot('game'), [file('a')])
    drop(slot('game'), [file('b')])
    await flushPromises()
    expect(add).toHaveBeenCalledTimes(1)
    expect(slot('game').getAttribute('aria-busy')).toBe('true')
    finish()
    await flushPromises()
    expect(add).toHaveBeenCalledTimes(2)
    expect(slot('game').hasAttribute('aria-busy')).toBe(false)
    wrapper.unmount()
  })

  it('applies phone pictures per purpose and tells how many arrived', async () => {
    const { wrapper, add } = mountSlots()
    const items = ['x', 'y', 'z'].map((data, index) => ({
      data,
      mimeType: 'image/jpeg',
      purpose: index === 1 ? 'game' : 'cover',
    }))
    await (
      wrapper.vm as unknown as { applyReceived: (i: typeof items) => Promise<void> }
    ).applyReceived(items)
    expect(add.mock.calls).toEqual([
      ['cover', [{ data: 'z', mimeType: 'image/jpeg' }]],
      ['game', [{ data: 'y', mimeType: 'image/jpeg' }]],
    ])
    expect(notify.success).toHaveBeenCalledWith('已收到手机上传的 3 张图片')
    wrapper.unmount()
  })

  it('names the upload tiles and shows the counts', () => {
    const { wrapper } = mountSlots([
      image('d1', 'product_detail', '详情图'),
      image('d2', 'product_detail', '详情图'),
    ])
    const details = wrapper.get('[data-slot-purpose="product_detail"]')
    expect(details.text()).toContain('2 张')
    expect(details.get('[aria-label="上传详情图"]').text()).toBe('继续添加')
    expect(wrapper.get('[aria-label="上传首图"]').text()).toBe('上传')
    expect(details.findAll('[aria-label="前移图片"]')).toHaveLength(1)
    wrapper.unmount()
  })
})

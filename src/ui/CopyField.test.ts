import { describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { h } from 'vue'
import CopyField from './CopyField'

const copied = vi.hoisted(() => [] as string[])
vi.mock('./clipboard', () => ({ copyText: async (text: string) => void copied.push(text) }))
vi.mock('./toast', () => ({ notify: { success: vi.fn(), error: vi.fn() } }))

describe('copy field', () => {
  it.each([
    [{ content: null }, '—', false],
    [{ content: '' }, '—', false],
    [{ content: 0 }, '0', true],
    [{ content: '旧值', copyText: '' }, '旧值', false],
  ])('%j shows %s, copy button %s', (props, shown, button) => {
    const wrapper = mount(() => h(CopyField, props))
    expect(wrapper.text()).toBe(shown)
    expect(wrapper.find('button[aria-label="复制"]').exists()).toBe(button)
  })

  it('copies its copy text, and with hover-only hides the button until hovered', async () => {
    const wrapper = mount(() =>
      h(CopyField, {
        content: '138****0000',
        copyText: '13800000000',
        hoverOnly: '' as unknown as boolean,
      }),
    )
    const button = wrapper.get('button[aria-label="复制"]')
    expect(button.classes()).toContain('opacity-0')
    await button.trigger('click')
    expect(copied).toEqual(['13800000000'])
  })
})

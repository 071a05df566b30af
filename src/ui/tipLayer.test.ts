import { afterEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { defineComponent, h, withDirectives } from 'vue'
import { TOOLTIP_DELAY_MS } from './tooltip'
import { vTip } from './tipLayer'

const Tipped = defineComponent({
  props: { tip: { type: String, default: '' }, overflow: Boolean },
  setup: (props) => () =>
    withDirectives(h('button', { type: 'button' }, '目标'), [
      [vTip, props.tip, undefined, { overflow: props.overflow }],
    ]),
})

const layer = () => document.querySelector<HTMLElement>('[role="tooltip"]')
const shown = () => (layer() && !layer()!.hidden ? layer()!.textContent : null)

describe('shared tooltip layer', () => {
  afterEach(() => {
    vi.useRealTimers()
    document.body.innerHTML = ''
  })

  it('shows the text after the delay on focus, describes the element, hides on Escape', async () => {
    vi.useFakeTimers()
    const wrapper = mount(Tipped, {
      props: { tip: '报价 100 元\n毛利 20 元' },
      attachTo: document.body,
    })
    const button = wrapper.get('button').element
    button.dispatchEvent(new FocusEvent('focusin', { bubbles: true }))
    vi.advanceTimersByTime(TOOLTIP_DELAY_MS - 1)
    expect(shown()).toBeNull()
    vi.advanceTimersByTime(1)
    expect(shown()).toBe('报价 100 元\n毛利 20 元')
    expect(button.getAttribute('aria-describedby')).toBe(layer()!.id)
    document.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape' }))
    expect(shown()).toBeNull()
    expect(button.hasAttribute('aria-describedby')).toBe(false)
  })

  it.each<[{ tip: string; overflow?: boolean }, string]>([
    [{ tip: '' }, 'an empty text'],
    [{ tip: '全文', overflow: true }, 'a text that fits, with .overflow'],
  ])('%j shows nothing (%s)', async (props) => {
    vi.useFakeTimers()
    const wrapper = mount(Tipped, { props, attachTo: document.body })
    wrapper.get('button').element.dispatchEvent(new FocusEvent('focusin', { bubbles: true }))
    vi.advanceTimersByTime(TOOLTIP_DELAY_MS)
    expect(shown()).toBeNull()
  })

  it('hides when its element goes away', async () => {
    vi.useFakeTimers()
    const wrapper = mount(Tipped, { props: { tip: '原因' }, attachTo: document.body })
    wrapper.get('button').element.dispatchEvent(new FocusEvent('focusin', { bubbles: true }))
    vi.advanceTimersByTime(TOOLTIP_DELAY_MS)
    expect(shown()).toBe('原因')
    wrapper.unmount()
    expect(shown()).toBeNull()
  })
})

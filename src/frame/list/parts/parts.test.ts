import { describe, expect, it } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { h } from 'vue'
import TooltipProvider from '@/ui/TooltipProvider.vue'
import MetricStrip from './MetricStrip.vue'
import TableActionMenu from './TableActionMenu.vue'

const inProvider = (component: object, props: Record<string, unknown>) =>
  mount(TooltipProvider, { slots: { default: () => h(component, props) } })

describe('row action menu', () => {
  it.each([
    [[{ key: 'a', label: '编辑', visible: false }], 0],
    [
      [
        { key: 'a', label: '编辑' },
        { key: 'b', label: '删除', visible: false },
      ],
      1,
    ],
  ])('draws a trigger only for visible items', (items, triggers) => {
    const wrapper = inProvider(TableActionMenu, { items })
    expect(wrapper.findAll('button[aria-label="更多操作"]')).toHaveLength(triggers)
  })

  it('sets its menu up on first use: a click opens it at once, focus in the menu', async () => {
    const chosen: string[] = []
    const wrapper = mount(TooltipProvider, {
      slots: {
        default: () =>
          h(TableActionMenu, {
            items: [{ key: 'void', label: '作废账号', onSelect: () => chosen.push('void') }],
          }),
      },
      attachTo: document.body,
    })
    expect(document.body.querySelector('[role="menu"]')).toBeNull()
    await wrapper.get('button[aria-label="更多操作"]').trigger('click')
    await flushPromises()
    expect(document.activeElement?.closest('[role="menu"]')).not.toBeNull()
    const item = [...document.body.querySelectorAll('[role="menuitem"]')]
    expect(item.map((entry) => entry.textContent?.trim())).toEqual(['作废账号'])
    ;(item[0] as HTMLElement).click()
    await flushPromises()
    expect(chosen).toEqual(['void'])
    wrapper.unmount()
  })
})

describe('metric strip', () => {
  it.each([
    [{ loading: true }, '…'],
    [{ error: new Error('x') }, '—'],
    [{}, '12'],
  ])('%j shows %s', (state, shown) => {
    const wrapper = inProvider(MetricStrip, {
      items: [{ key: 'n', label: '在售', value: 12, unit: '个' }],
      compact: true,
      ...state,
    })
    expect(wrapper.text()).toBe(`在售${shown}个`)
  })
})

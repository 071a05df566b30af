import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import { h } from 'vue'
import TooltipProvider from '@/ui/TooltipProvider.vue'
import FilterBar from './FilterBar.vue'
import FilterBarEditor from './FilterBarEditor.vue'
import { createFilterModel } from './filterModel'
import type { FilterItem, FilterSchema } from './types'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

const schemas: FilterSchema[] = [
  {
    type: 'radio',
    field: 'status',
    label: '状态',
    options: [
      { label: '全部', value: '' },
      { label: '在售', value: 1 },
    ],
  },
  { type: 'input', field: 'q', placeholder: '搜索账号', fixed: true, event: 'input' },
  {
    type: 'select',
    field: 'gameId',
    placeholder: '请选择游戏',
    options: [{ label: '甲', value: 1 }],
  },
  { type: 'select', field: 'serverId', label: '区服', dependsOn: 'gameId', options: [] },
  { type: 'number-range', fields: ['min', 'max'], label: '价格', min: 0 },
]

describe('filter bar', () => {
  it('draws switches, search box and chips, and searches once after typing', async () => {
    const onSearch = vi.fn()
    const model = createFilterModel(schemas, { onSearch })
    const wrapper = mount(TooltipProvider, {
      slots: { default: () => h(FilterBar, { schames: model.filterSchames }) },
    })
    expect(wrapper.get('[role="radio"][aria-checked="true"]').text()).toBe('全部')
    const box = wrapper.get('input[aria-label="搜索账号"]')
    for (const text of ['a', 'ab', 'abc']) await box.setValue(text)
    await vi.advanceTimersByTimeAsync(300)
    expect(onSearch).toHaveBeenCalledExactlyOnceWith({ q: 'abc' })
    const blocked = wrapper.findAll('button').find((b) => b.text().startsWith('区服'))!
    expect(blocked.attributes('disabled')).toBeDefined()
    expect(blocked.attributes('aria-description')).toBe('请先选择游戏')

    await wrapper.findAll('[role="radio"]')[1]!.trigger('click')
    model.state.gameId = 1
    await vi.advanceTimersByTimeAsync(0)
    expect(wrapper.text()).toContain('游戏：甲')
    expect(model.state.status).toBe(1)
    await wrapper.get('button[aria-label="清除游戏"]').trigger('click')
    expect(model.state.gameId).toBeUndefined()
    expect(wrapper.findAll('button').some((b) => b.text() === '清空')).toBe(true)
  })
})

describe('filter editors', () => {
  const mountEditor = (key: string, state: Record<string, unknown> = {}, attached = false) => {
    const model = createFilterModel(schemas)
    Object.assign(model.state, state)
    const change = vi.spyOn(model.filterSchames, 'change')
    const item = (model.filterSchames.items as FilterItem[]).find((i) => i.key === key)!
    const wrapper = mount(FilterBarEditor, {
      props: { schames: model.filterSchames, item },
      ...(attached && { attachTo: document.body }),
    })
    return { wrapper, model, change }
  }

  it('choosing the chosen value of a single select only closes', async () => {
    const { wrapper, change } = mountEditor('gameId', { gameId: 1 })
    await wrapper.get('[role="option"]').trigger('click')
    expect(wrapper.emitted('done')).toHaveLength(1)
    expect(change).not.toHaveBeenCalled()
  })

  it.each([
    ['-1', '5'],
    ['', '-0.5'],
    ['abc', ''],
  ])(
    'a number range with %j ~ %j shows the message and stores nothing',
    async (startText, endText) => {
      const { wrapper, model, change } = mountEditor('min,max', {}, true)
      const [start, end] = wrapper.findAll('input')
      await start!.setValue(startText)
      await end!.setValue(endText)
      // Submitted as a person does, through the button: no browser check stands in the way.
      await wrapper.get('button[type="submit"]').trigger('click')
      expect(wrapper.get('[role="alert"]').text()).toBe('请输入 0 ~ +∞ 之间的数字')
      expect(model.state).toEqual({})
      expect(change).not.toHaveBeenCalled()
      await start!.setValue('')
      await end!.setValue('5')
      await wrapper.get('button[type="submit"]').trigger('click')
      expect(model.state).toEqual({ max: 5 })
      expect(wrapper.emitted('done')).toHaveLength(1)
      wrapper.unmount()
    },
  )
})

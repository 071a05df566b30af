import { describe, expect, it } from 'vitest'
import { offeredOptions } from './dependsOn'
import { dateTimeValue } from './datetime'
import {
  buildSections,
  buildTabs,
  columnSpan,
  filledText,
  firstTabWithError,
  keepSelectedTab,
  sectionHeading,
} from './layout'
import type { FormField } from './types'
import { resetAbsentValues } from './values'

const fields: FormField[] = [
  { name: 'title', label: '标题', section: '基本' },
  { name: 'notes', label: '备注', type: 'textarea', section: '基本' },
  { name: 'level', label: '等级', type: 'number', section: '基本' },
  { name: 'tags', label: '标签', type: 'checkbox_group', section: '游戏资料 / 角色' },
  { name: 'mode', label: '模式', type: 'radio', section: '游戏资料 / 角色' },
  { name: 'on', label: '开启', type: 'switch', section: '游戏资料 / 角色' },
  { name: 'secret', label: '隐藏', section: '游戏资料 / 角色', hidden: true },
]

describe('sections and layout', () => {
  it('groups visible fields and puts full-row fields last', () => {
    const sections = buildSections(fields, {}, false)
    expect(sections.map((s) => [s.parent, s.name, s.fields.map((f) => f.name)])).toEqual([
      ['', '基本', ['title', 'level', 'notes']],
      ['游戏资料', '角色', ['mode', 'on', 'tags']],
    ])
    expect(sectionHeading(sections[1], false)).toBe('游戏资料 / 角色')
    expect(sectionHeading(sections[1], true)).toBe('角色')
  })

  it('spans full rows, two columns and one column', () => {
    const span = (f: Partial<FormField>, value: unknown = null, readonly = false) =>
      columnSpan({ name: 'x', label: '', ...f }, value, readonly)
    expect([
      span({ type: 'textarea' }),
      span({ type: 'image' }),
      span({ type: 'select', chips: true }),
      span({ type: 'checkbox_group', inline: true }),
      span({ type: 'multi_select' }),
      span({ type: 'radio' }),
      span({ wide: true }),
      span({ type: 'text' }),
      span({ type: 'checkbox_group' }, [], true),
      span({ type: 'checkbox_group' }, ['a'], true),
    ]).toEqual([4, 4, 4, 1, 2, 2, 2, 1, 1, 4])
  })

  it('counts filled fields without switches, checkboxes and disabled ones', () => {
    const list: FormField[] = [
      { name: 'a', label: '' },
      { name: 'b', label: '', type: 'select' },
      { name: 'c', label: '', type: 'switch' },
      { name: 'd', label: '', disabled: true },
    ]
    expect(filledText(list, { a: 'x', b: '__none', c: true, d: 'y' })).toBe('已填 1/2')
  })

  it('builds tabs by parent, then slot and extra sections, and reselects the first', () => {
    const tabs = buildTabs(buildSections(fields, {}, false), '截图', ['日志'])
    expect(tabs.map((t) => [t.title, t.kind])).toEqual([
      ['账号资料', 'fields'],
      ['游戏资料', 'fields'],
      ['截图', 'slot'],
      ['日志', 'extra'],
    ])
    expect(firstTabWithError(tabs, { mode: '请填写模式', title: '' })).toBe('游戏资料')
    expect(keepSelectedTab(tabs, '已删除')).toBe('账号资料')
    expect(keepSelectedTab(tabs, '截图')).toBe('截图')
  })
})

describe('field list changes and scoped options', () => {
  it('resets only absent values that have an initial value', () => {
    const values: Record<string, unknown> = { kept: 'mine' }
    const list: FormField[] = [
      { name: 'kept', label: '', initialValue: 'x' },
      { name: 'added', label: '', optionalValue: true },
    ]
    expect(resetAbsentValues(list, values)).toEqual(['added'])
    expect(values).toEqual({ kept: 'mine', added: null })
  })

  it('offers only the options scoped to the other field', () => {
    const server: FormField = {
      name: 'server',
      label: '区服',
      dependsOn: 'game',
      options: [
        { value: 's1', label: '一区', scope: 'g1' },
        { value: 's2', label: '二区', scope: 'g2' },
      ],
    }
    expect(offeredOptions(server, { game: 'g2' }).map((o) => o.value)).toEqual(['s2'])
  })

  it('writes date-times with seconds and the local offset', () => {
    expect(dateTimeValue('2026-11-25T14:30')).toMatch(/^2026-11-25T14:30:00[+-]\d{2}:\d{2}$/)
    expect(dateTimeValue('')).toBeNull()
  })
})

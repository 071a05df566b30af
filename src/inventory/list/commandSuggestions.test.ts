import { describe, expect, it } from 'vitest'
import type { CascaderNode, FilterItem, FilterSchema } from '@/frame/list'
import { commandSuggestions, readRange } from './commandSuggestions'

function item(
  schema: FilterSchema,
  fields: string[],
  options: FilterItem['options'] = [],
): FilterItem {
  return {
    schema,
    fields,
    key: fields.join(','),
    label: schema.label ?? '',
    loading: false,
    options,
  }
}

const price = item({ type: 'number-range', label: '报价' }, ['minPrice', 'maxPrice'])
const cost = item({ type: 'number-range', label: '回收价' }, ['minCost', 'maxCost'])
const game = item({ type: 'cascader', label: '游戏' }, ['gameId', 'accountType'])
const status = item(
  { type: 'select', label: '账号状态' },
  ['accountStatus'],
  [
    { label: '正常', value: '正常' },
    { label: '问题号', value: '问题号' },
    { label: '问题号（停用）', value: 'x', disabled: true },
  ],
)
const nodes: CascaderNode[] = [
  {
    label: '王者荣耀',
    value: 'g1',
    field: 'gameId',
    children: [
      { label: '安卓QQ', value: 'AQ', field: 'accountType' },
      { label: '苹果QQ', value: 'IQ', field: 'accountType' },
    ],
  },
  { label: '和平精英', value: 'g2', field: 'gameId' },
]
const nodesOf = (entry: FilterItem) => (entry === game ? nodes : [])

describe('readRange', () => {
  it.each([
    ['100-500', { min: '100', max: '500' }],
    ['100 ~ 500', { min: '100', max: '500' }],
    ['1.5到2', { min: '1.5', max: '2' }],
    ['100～', { min: '100' }],
    ['至300', { max: '300' }],
    ['200+', { min: '200' }],
    ['500-100', null],
    ['-', null],
    ['abc', null],
    ['12', null],
  ])('%s', (text, range) => {
    expect(readRange(text)).toEqual(range)
  })
})

describe('commandSuggestions', () => {
  const items = [game, price, status, cost]

  it('offers every number range for a range, then the search entry', () => {
    const list = commandSuggestions(items, ' 100-500 ', nodesOf)
    expect(list.map((entry) => entry.label)).toEqual([
      '报价 100 ~ 500',
      '回收价 100 ~ 500',
      '编号、手机号、UID、账号、标题含「100-500」',
    ])
    expect(list[0].values).toEqual({ minPrice: '100', maxPrice: '500' })
    expect(list.at(-1)!.values).toEqual({ q: '100-500' })
  })

  it('reads an open range and refuses a reversed one', () => {
    expect(commandSuggestions(items, '200+', nodesOf)[0].label).toBe('报价 ≥ 200')
    const reversed = commandSuggestions(items, '500-100', nodesOf)
    expect(reversed.map((entry) => entry.group)).toEqual(['搜索'])
  })

  it('finds cascader paths and enabled options, case-insensitively', () => {
    const byNode = commandSuggestions(items, 'qq', nodesOf)
    expect(byNode.map((entry) => [entry.group, entry.label])).toEqual([
      ['游戏', '王者荣耀 / 安卓QQ'],
      ['游戏', '王者荣耀 / 苹果QQ'],
      ['搜索', '编号、手机号、UID、账号、标题含「qq」'],
    ])
    expect(byNode[0].values).toEqual({ gameId: 'g1', accountType: 'AQ' })
    const byOption = commandSuggestions(items, '问题', nodesOf)
    expect(byOption.map((entry) => entry.label)).toEqual([
      '问题号',
      '编号、手机号、UID、账号、标题含「问题」',
    ])
  })

  it('uses at most ten matches before the search entry', () => {
    const many = Array.from({ length: 6 }, (_, index) =>
      item(
        { type: 'select', label: `项${index}` },
        [`f${index}`],
        [
          { label: 'a1', value: 1 },
          { label: 'a2', value: 2 },
          { label: 'a3', value: 3 },
          { label: 'a4', value: 4 },
        ],
      ),
    )
    const list = commandSuggestions(many, 'a', nodesOf)
    expect(list).toHaveLength(11)
    expect(list.at(-1)!.group).toBe('搜索')
    expect(commandSuggestions(many, '   ', nodesOf)).toEqual([])
  })
})

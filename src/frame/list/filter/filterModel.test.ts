import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, reactive, ref } from 'vue'
import { checkNumberRange, displayText, itemLabel, pickedPath } from './display'
import { createFilterModel } from './filterModel'
import type { CascaderNode, FilterItem, FilterSchema } from './types'

const { showErrorToast } = vi.hoisted(() => ({ showErrorToast: vi.fn() }))
vi.mock('@/client/http', async (original) => ({
  ...(await original<typeof import('@/client/http')>()),
  showErrorToast,
}))

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

const chain: FilterSchema[] = [
  { type: 'select', field: 'gameId', label: '游戏', options: [{ label: '甲', value: 1 }] },
  {
    type: 'select',
    field: 'serverId',
    placeholder: '请选择区服',
    dependsOn: 'gameId',
    options: [],
  },
  { type: 'select', field: 'zone', label: '大区', dependsOn: 'serverId', options: [] },
  { type: 'input', placeholder: '请输入关键词', event: 'input' },
  { type: 'number-range', fields: ['price.min', 'price.max'], label: '价格' },
]
const find = (items: FilterItem[], key: string) => items.find((item) => item.key === key)!

describe('filter model', () => {
  it('collapses a burst of changes into one search 300 ms after the last', async () => {
    const onSearch = vi.fn()
    const model = createFilterModel(chain, { onSearch })
    const keyword = find(model.filterSchames.items, 'keyword')
    for (const text of ['a', 'ab', 'abc']) {
      model.state.keyword = text
      model.filterSchames.change(keyword)
      await vi.advanceTimersByTimeAsync(100)
    }
    expect(onSearch).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(199)
    expect(onSearch).not.toHaveBeenCalled()
    await vi.advanceTimersByTimeAsync(1)
    expect(onSearch).toHaveBeenCalledExactlyOnceWith({ keyword: 'abc' })
  })

  it('empties dependents recursively before notifying, and blocks them until the field has a value', async () => {
    const onSearch = vi.fn()
    const model = createFilterModel(chain, { onSearch, initValues: { gameId: 1 } })
    const onChange = vi.fn()
    model.onChange(onChange)
    const [game, server, zone] = model.filterSchames.items
    Object.assign(model.state, { serverId: 7, zone: 'east' })
    model.state.gameId = 2
    model.filterSchames.change(game)
    expect(onChange.mock.calls[0][0].values).toEqual({ gameId: 2 })
    await vi.advanceTimersByTimeAsync(300)
    expect(onSearch).toHaveBeenCalledWith({ gameId: 2 })
    expect(model.filterSchames.blockedBy(zone)).toBe('区服')
    model.state.gameId = undefined
    expect(model.filterSchames.blockedBy(server)).toBe('游戏')
  })

  it('keeps undeclared keys in values, writes nested paths, and clears to the initial values', async () => {
    const onSearch = vi.fn()
    const onChange = vi.fn()
    const model = createFilterModel(chain, { initValues: { status: 'on', gameId: 1 }, onSearch })
    model.onChange(onChange)
    expect(model.filterSchames.dirty).toBe(false)
    model.filterSchames.apply({ 'price.max': 500, keyword: '', extra: [1] })
    expect(model.values()).toEqual({ status: 'on', gameId: 1, price: { max: 500 }, extra: [1] })
    expect(model.filterSchames.dirty).toBe(true)
    expect(displayText(find(model.filterSchames.items, 'price.min,price.max'), model.state)).toBe(
      '≤ 500',
    )
    model.filterSchames.clearItem(find(model.filterSchames.items, 'price.min,price.max'))
    expect(model.values()).toEqual({ status: 'on', gameId: 1, extra: [1] })
    model.clear()
    expect(model.values()).toEqual({ status: 'on', gameId: 1 })
    expect(model.filterSchames.dirty).toBe(false)
    await vi.advanceTimersByTimeAsync(300)
    expect(onSearch).toHaveBeenCalledTimes(1)
    expect(onChange).toHaveBeenCalledTimes(1)
  })

  it('treats an emptied field as equal to an absent initial value', () => {
    const model = createFilterModel(chain)
    model.state.keyword = ''
    model.state.gameId = []
    expect(model.filterSchames.dirty).toBe(false)
    model.filterSchames.clearItem(find(model.filterSchames.items, 'keyword'))
    expect('keyword' in model.state).toBe(false)
  })

  it('loads options once per key, again only when their inputs change, passing them through after', async () => {
    const games = ref([{ label: '甲', value: 1 }])
    const load = vi.fn(async () => games.value)
    const round = ref(0)
    const model = createFilterModel(() => {
      void round.value
      return [{ type: 'select', field: 'gameId', options: load, after: (list) => list.slice(0, 1) }]
    })
    const item = model.filterSchames.items[0]
    expect(item.loading).toBe(true)
    await vi.advanceTimersByTimeAsync(0)
    expect(item.loading).toBe(false)
    expect(item.options).toEqual([{ label: '甲', value: 1 }])
    round.value++
    await nextTick()
    expect(model.filterSchames.items[0]).toBe(item)
    expect(load).toHaveBeenCalledTimes(1)
    games.value = [
      { label: '乙', value: 2 },
      { label: '丙', value: 3 },
    ]
    await nextTick()
    await vi.advanceTimersByTimeAsync(0)
    expect(item.options).toEqual([{ label: '乙', value: 2 }])
  })

  describe('options that follow their source', () => {
    const servers: Record<string, { label: string; value: string }[]> = {
      ys: [
        { label: '天空岛', value: 'sky' },
        { label: '世界树', value: 'tree' },
      ],
      wz: [
        { label: 'QQ区', value: 'qq' },
        { label: '微信区', value: 'wx' },
      ],
      none: [],
    }
    const game: FilterSchema = {
      type: 'select',
      field: 'gameId',
      label: '游戏',
      options: [
        { label: '原神', value: 'ys' },
        { label: '王者荣耀', value: 'wz' },
      ],
    }

    // A screen that computes the list itself, and one that hands over a loader.
    const listed = (model: () => { state: Record<string, unknown> }): FilterSchema[] => [
      game,
      {
        type: 'select',
        field: 'serverId',
        label: '区服',
        dependsOn: 'gameId',
        options: servers[String(model().state.gameId ?? 'none')],
      },
    ]
    const loaded = (model: () => { state: Record<string, unknown> }): FilterSchema[] => [
      game,
      {
        type: 'select',
        field: 'serverId',
        label: '区服',
        dependsOn: 'gameId',
        // The game is read after the wait, where no observer sees it.
        options: async () => {
          await Promise.resolve()
          return servers[String(model().state.gameId ?? 'none')]
        },
      },
    ]

    it.each([
      ['a list computed with the definitions', listed],
      ['a loader that reads the game late', loaded],
    ])('%s switches with the game at once', async (_, build) => {
      const state = reactive<Record<string, unknown>>({ gameId: 'ys' })
      const model = createFilterModel(() => build(() => ({ state })), { state })
      const [gameItem] = model.filterSchames.items
      const labels = () => find(model.filterSchames.items, 'serverId').options.map((o) => o.label)
      await vi.advanceTimersByTimeAsync(0)
      expect(labels()).toEqual(['天空岛', '世界树'])
      state.gameId = 'wz'
      model.filterSchames.change(gameItem)
      await vi.advanceTimersByTimeAsync(0)
      expect(labels()).toEqual(['QQ区', '微信区'])
    })

    it('drops a chosen value that the new options no longer hold, as a change', async () => {
      const state = reactive<Record<string, unknown>>({ gameId: 'ys', serverId: 'sky' })
      const onSearch = vi.fn()
      const model = createFilterModel(() => listed(() => ({ state })), { state, onSearch })
      const onChange = vi.fn()
      model.onChange(onChange)
      await vi.advanceTimersByTimeAsync(0)
      expect(state.serverId).toBe('sky')

      // The game changes from outside (a stored set applied), not through the game item.
      state.gameId = 'wz'
      await nextTick()
      expect(state.serverId).toBeUndefined()
      expect(onChange).toHaveBeenCalledExactlyOnceWith(
        expect.objectContaining({ values: { gameId: 'wz' } }),
      )
      await vi.advanceTimersByTimeAsync(300)
      expect(onSearch).toHaveBeenCalledExactlyOnceWith({ gameId: 'wz' })

      // A value that the new options hold stays, and so does one whose options are not there yet.
      Object.assign(state, { gameId: 'ys', serverId: 'tree' })
      await nextTick()
      Object.assign(state, { gameId: 'none', serverId: 'tree' })
      await nextTick()
      expect(state.serverId).toBe('tree')
      expect(onChange).toHaveBeenCalledOnce()
    })

    it('keeps the entries of a multiple choice that remain, and values stored as texts', async () => {
      const levels = ref([1, 2, 3])
      const state = reactive<Record<string, unknown>>({ level: ['1', '3'], flag: 'true' })
      createFilterModel(
        () => [
          {
            type: 'select',
            field: 'level',
            multiple: true,
            options: levels.value.map((value) => ({ label: `Lv.${value}`, value })),
          },
          { type: 'radio', field: 'flag', options: () => [{ label: '是', value: true }] },
        ],
        { state },
      )
      levels.value = [1, 2]
      await nextTick()
      expect(state).toEqual({ level: ['1'], flag: 'true' })
    })
  })

  it('keeps the old options and shows the toast when loading fails', async () => {
    const failure = new Error('x')
    const model = createFilterModel([
      { type: 'radio', field: 's', options: () => Promise.reject(failure) },
    ])
    await vi.advanceTimersByTimeAsync(0)
    expect(model.filterSchames.items[0].loading).toBe(false)
    expect(showErrorToast).toHaveBeenCalledWith(failure)
  })
})

describe('condition texts', () => {
  it.each<[FilterSchema, string]>([
    [{ type: 'select', placeholder: '请选择游戏', field: 'g' }, '游戏'],
    [{ type: 'input', placeholder: '请输入编号' }, '编号'],
    [{ type: 'date-range', fields: ['time.start', 'time.end'] }, 'time'],
    [{ type: 'number-range', fields: ['a', 'b'], placeholder: { start: '最低价' } }, '最低价'],
  ])('%j is labelled %s', (schema, label) => {
    const fields = schema.fields ?? [schema.field ?? 'keyword']
    expect(itemLabel(schema, fields)).toBe(label)
  })

  const options = [
    { label: '在售', value: 1 },
    { label: '已售', value: 2 },
  ]
  it.each<[FilterItem['schema'], string[], Record<string, unknown>, string]>([
    [{ type: 'select', field: 's', multiple: true }, ['s'], { s: [1, 9, ''] }, '在售、9'],
    [{ type: 'radio', field: 's' }, ['s'], { s: 2 }, '已售'],
    [{ type: 'input' }, ['keyword'], { keyword: 0 }, '0'],
    [{ type: 'number-range' }, ['a', 'b'], { a: 100, b: 500 }, '100 ~ 500'],
    [{ type: 'number-range' }, ['a', 'b'], { a: 100 }, '≥ 100'],
    [{ type: 'date-range' }, ['a', 'b'], {}, ''],
  ])('%j with %j shows %s', (schema, fields, state, text) => {
    const item: FilterItem = { schema, fields, key: '', label: '', loading: false, options }
    expect(displayText(item, state)).toBe(text)
  })

  it.each([
    [{ min: 0 }, '-1', '', '请输入 0 ~ +∞ 之间的数字'],
    [{ max: 10 }, '', '11', '请输入 -∞ ~ 10 之间的数字'],
    [{ min: 0, max: 10 }, 'abc', '', '请输入 0 ~ 10 之间的数字'],
    [{ validation: () => false }, '5', '3', '区间范围无效'],
    [
      { validation: (s: Record<string, number>) => s.a <= s.b || '最低价不能高于最高价' },
      '5',
      '3',
      '最低价不能高于最高价',
    ],
  ])('number range %j with %s ~ %s says %s', (bounds, start, end, message) => {
    const schema = { type: 'number-range', ...bounds } as FilterSchema
    expect(checkNumberRange(schema, ['a', 'b'], {}, start, end)).toEqual({ ok: false, message })
  })

  it('accepts a one-sided range within the bounds', () => {
    const schema: FilterSchema = { type: 'number-range', min: 0, validation: () => false }
    expect(checkNumberRange(schema, ['a', 'b'], {}, '', '500')).toEqual({
      ok: true,
      start: undefined,
      end: 500,
    })
  })

  const tree: CascaderNode[] = [
    { label: '端游', value: 'pc', children: [{ label: '甲', value: 1, field: 'game' }] },
    {
      label: '手游',
      value: 'm',
      children: [
        {
          label: '乙',
          value: 2,
          field: 'game',
          children: [{ label: '一区', value: 'a', field: 'server' }],
        },
        { label: '乙(重复)', value: 2, field: 'game' },
      ],
    },
  ]
  it.each([
    [{ game: 2, server: 'a' }, '手游 / 乙 / 一区'],
    [{ game: 2 }, '手游 / 乙'],
    [{ server: 'a' }, ''],
    [{ game: 1, server: 'a' }, '端游 / 甲'],
  ])('cascader state %j picks %s', (state, text) => {
    expect(
      pickedPath(tree, state)
        .map((node) => node.label)
        .join(' / '),
    ).toBe(text)
  })
})

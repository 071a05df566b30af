import { describe, expect, it } from 'vitest'
import type { AccountView } from '@/inventory/accounts/types'
import {
  moveView,
  newViewId,
  saveView,
  suggestedViewName,
  viewMatches,
  viewNameError,
} from './savedFilters'

const view = (id: string, tab: string, extra: Partial<AccountView> = {}): AccountView => ({
  id,
  name: id,
  tab,
  filters: {},
  ...extra,
})

describe('matching a saved set', () => {
  const saved = view('v', 'manage', {
    filters: { gameId: 'g1', status: '待上架', sortBy: 'number' },
    columns: ['number', 'game'],
  })
  it.each([
    [
      'same conditions, other sorting',
      { status: '待上架', gameId: 'g1', sortOrder: 'asc' },
      ['game', 'number'],
      true,
    ],
    ['a condition more', { gameId: 'g1', status: '待上架', q: 'x' }, ['number', 'game'], false],
    ['a condition less', { gameId: 'g1' }, ['number', 'game'], false],
    ['another value', { gameId: 'g2', status: '待上架' }, ['number', 'game'], false],
    ['other columns', { gameId: 'g1', status: '待上架' }, ['number'], false],
  ])('%s', (_, filters, columns, expected) => {
    expect(viewMatches(saved, filters, columns)).toBe(expected)
  })

  it('ignores the columns when the set keeps none', () => {
    expect(viewMatches({ ...saved, columns: [] }, { gameId: 'g1', status: '待上架' }, ['x'])).toBe(
      true,
    )
  })
})

describe('reordering', () => {
  const views = [
    view('m1', 'manage'),
    view('r1', 'recovery'),
    view('m2', 'manage'),
    view('m3', 'manage'),
  ]
  const ids = (list: AccountView[]) => list.map((entry) => entry.id)
  it.each([
    ['last to first', 2, 0, ['m3', 'r1', 'm1', 'm2']],
    ['first to last', 0, 2, ['m2', 'r1', 'm3', 'm1']],
    ['one step right', 0, 1, ['m2', 'r1', 'm1', 'm3']],
    ['out of range', 2, 3, ['m1', 'r1', 'm2', 'm3']],
  ])('%s moves only the tab’s sets', (_, from, to, expected) => {
    expect(ids(moveView(views, 'manage', from, to))).toEqual(expected)
  })
})

describe('names', () => {
  it.each([
    [[], '常用筛选'],
    [['原神', '待上架'], '原神 · 待上架'],
    [['一二三四五六七八九十', '一二三四五六七八九十'], '一二三四五六七八九十 · 一二三四五六七'],
  ])('proposes %j as %s', (texts, expected) => {
    expect(suggestedViewName(texts)).toBe(expected)
  })

  it.each([
    ['  ', undefined, '请填写名称'],
    ['一二三四五六七八九十一二三四五六七八九十', undefined, undefined],
    ['一二三四五六七八九十一二三四五六七八九十一', undefined, '最多 20 个字'],
    [' 急售 ', ['急售'], '已有同名的常用筛选'],
    ['急售', ['优质'], undefined],
  ])('%j with taken %j', (name, taken, expected) => {
    expect(viewNameError(name, taken)).toBe(expected)
  })
})

describe('saving', () => {
  const views = [view('r1', 'recovery', { name: '急售' }), view('m1', 'manage', { name: '急售' })]
  it('overwrites the same-named set of the tab in place, keeping its id', () => {
    const state = { name: '急售', tab: 'manage', filters: { q: 'x' }, columns: ['number'] }
    const saved = saveView(views, state, () => 'new')
    expect(saved.id).toBe('m1')
    expect(saved.views).toEqual([views[0], { ...state, id: 'm1' }])
  })

  it('appends a set with a new name', () => {
    const saved = saveView(views, { name: '新', tab: 'manage', filters: {} }, () => 'n1')
    expect(saved.views.map((entry) => entry.id)).toEqual(['r1', 'm1', 'n1'])
  })

  it('makes ids of the time in base 36 and six random base-36 characters', () => {
    const digits = [0, 35 / 36, 10 / 36, 0.5, 0.999, 1 / 36]
    let at = 0
    expect(newViewId(1_700_000_000_000, () => digits[at++]!)).toBe('loyw3v28' + '0zaiz1')
    expect(newViewId()).toMatch(/^[0-9a-z]{14}$/)
  })
})

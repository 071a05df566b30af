import { describe, expect, it } from 'vitest'
import {
  KEEP_ONE_STATUS,
  afterGameChange,
  flattenFilters,
  flatFilters,
  nestFilters,
  normalizeFilters,
  tickedStatuses,
  toggleStatus,
  withStatuses,
} from './filterValues'
import { INVENTORY_TABS, MANAGE_STATUSES } from './tabs'

describe('normalizeFilters', () => {
  it.each([
    [
      'manage: default sort and all of the tab',
      {},
      'manage',
      { sortBy: 'createdAt', statuses: '待上架,已上架' },
    ],
    [
      'recovery: default sort, view, all seven',
      {},
      'recovery',
      { sortBy: 'acquiredAt', view: 'recovery', statuses: 'all' },
    ],
    [
      'a single status of the tab stays',
      { status: '已上架' },
      'manage',
      { status: '已上架', sortBy: 'createdAt' },
    ],
    [
      'a single status outside the tab becomes the whole list',
      { status: '已售出' },
      'manage',
      { sortBy: 'createdAt', statuses: '待上架,已上架' },
    ],
    [
      'status beside statuses is dropped; the list is cut to the tab',
      { status: '待上架', statuses: '已上架,已售出', sortBy: 'number' },
      'manage',
      { statuses: '已上架', sortBy: 'number' },
    ],
    [
      'none reads as the whole list',
      { statuses: 'none' },
      'manage',
      { statuses: '待上架,已上架', sortBy: 'createdAt' },
    ],
    [
      'stale keys go; the recovery tab keeps its settle status',
      { afterSale: '1', view: 'x', recoverySettleStatus: '已结算', statuses: '问题号' },
      'recovery',
      {
        recoverySettleStatus: '已结算',
        view: 'recovery',
        statuses: '问题号',
        sortBy: 'acquiredAt',
      },
    ],
    [
      'the manage tab drops the settle status',
      { recoverySettleStatus: '已结算' },
      'manage',
      { statuses: '待上架,已上架', sortBy: 'createdAt' },
    ],
    [
      'an order tab has no statuses',
      { status: '已上架', statuses: 'all', q: 'x' },
      'sales',
      { q: 'x' },
    ],
  ])('%s', (_name, stored, tab, expected) => {
    expect(normalizeFilters(stored, tab)).toEqual(expected)
  })
})

describe('status row', () => {
  const manage = MANAGE_STATUSES
  const all = INVENTORY_TABS[0].statuses

  it.each([
    ['全部 on a partial row ticks all', ['待上架'], manage, 'all', ['待上架', '已上架']],
    ['全部 on a full row leaves the first', ['待上架', '已上架'], manage, 'all', ['待上架']],
    ['ticking keeps the fixed order', ['作废号'], all, '已上架', ['已上架', '作废号']],
    ['unticking one of several', ['待上架', '已上架'], manage, '待上架', ['已上架']],
  ])('%s', (_name, ticked, tabStatuses, clicked, expected) => {
    expect(toggleStatus(ticked, tabStatuses, clicked)).toEqual({ statuses: expected })
  })

  it('refuses to untick the last status', () => {
    expect(toggleStatus(['已上架'], manage, '已上架')).toEqual({ refused: KEEP_ONE_STATUS })
  })

  it('reads a single status, and writes statuses instead of it', () => {
    expect(tickedStatuses({ status: '已上架' }, 'manage')).toEqual(['已上架'])
    expect(tickedStatuses({ statuses: 'all' }, 'manage')).toEqual(['待上架', '已上架'])
    expect(withStatuses({ status: '已上架', q: 'a' }, [...all])).toEqual({
      q: 'a',
      statuses: 'all',
    })
  })
})

describe('attribute keys', () => {
  it('nests for the filter model and flattens back for storage and query', () => {
    const flat = {
      gameId: 'g1',
      'attribute.a_1': 'true',
      'attributeMin.lv': '3',
      'attributeMax.lv': '9',
    }
    const nested = nestFilters(flat)
    expect(nested).toEqual({
      gameId: 'g1',
      attribute: { a_1: 'true' },
      attributeMin: { lv: '3' },
      attributeMax: { lv: '9' },
    })
    expect(flattenFilters(nested)).toEqual(flat)
  })

  it('drops empty values and turns numbers into texts', () => {
    expect(
      flattenFilters({ minPrice: 100, maxPrice: undefined, attribute: { x: '' }, q: '' }),
    ).toEqual({
      minPrice: '100',
    })
    expect(flatFilters('not an object')).toEqual({})
    expect(flatFilters({ a: 1, b: null, c: { nested: 1 } })).toEqual({ a: '1' })
  })
})

describe('afterGameChange', () => {
  const before = { gameId: 'g1', accountType: 'A', serverId: 's1', 'attribute.x': '1', q: 'k' }

  it('drops type, server and attributes that did not change with the game', () => {
    expect(afterGameChange(before, { ...before, gameId: 'g2' })).toEqual({ gameId: 'g2', q: 'k' })
  })

  it('keeps a type picked together with the new game', () => {
    const next = { ...before, gameId: 'g2', accountType: 'B' }
    expect(afterGameChange(before, next)).toEqual({ gameId: 'g2', accountType: 'B', q: 'k' })
  })

  it('changes nothing while the game stays', () => {
    expect(afterGameChange(before, { ...before, serverId: 's2' })).toEqual({
      ...before,
      serverId: 's2',
    })
  })
})

import type { PermissionKey } from '@/client/session'
import { describe, expect, it } from 'vitest'
import type { AccountListAnswer } from '@/inventory/accounts/types'
import { columnDefs, INVENTORY_COLUMNS, offeredColumns } from './columns'
import { summaryFigures } from './summaryFigures'
import { permittedTabs } from './tabs'

const keys = (can: (key: PermissionKey) => boolean, tab: string) =>
  offeredColumns(can, tab).map((column) => column.key)

describe('offered columns', () => {
  const costly = ['profit', 'expectedProfit', 'costPrice']
  const recovery = [
    'recovery',
    'recoverySettle',
    'recoveryPaid',
    'recoveryPayable',
    'recoveryOverpaid',
  ]

  it.each([
    ['cost on recovery', true, 'recovery', [...costly, ...recovery], []],
    ['cost on manage', true, 'manage', costly, recovery],
    [
      'no cost on recovery',
      false,
      'recovery',
      ['recovery', 'recoverySettle'],
      [...costly, 'recoveryPaid', 'recoveryPayable', 'recoveryOverpaid'],
    ],
  ])('%s', (_name, cost, tab, present, absent) => {
    const offered = keys((key) => cost && key === 'account.cost', tab)
    for (const key of present) expect(offered).toContain(key)
    for (const key of absent) expect(offered).not.toContain(key)
    expect(offered[0]).toBe('number')
    expect(offered.at(-1)).toBe('actions')
  })
})

describe('sortable columns', () => {
  it('are exactly the columns the service sorts on', () => {
    const sortable = columnDefs(INVENTORY_COLUMNS)
      .filter((column) => column.sorter)
      .map((column) => column.key)
    expect(sortable.sort()).toEqual(
      [
        'number',
        'status',
        'accountStatus',
        'realNameStatus',
        'updatedAt',
        'createdAt',
        'acquiredAt',
      ].sort(),
    )
  })
})

describe('summary figures', () => {
  const answer: AccountListAnswer = {
    items: [],
    total: 3,
    totalCost: '300.00',
    totalSellingPrice: '450.00',
    stats: {
      avgStockDays: 4,
      expectedProfit: '-20.00',
      profitCovered: 2,
      statuses: [
        { status: '待上架', count: 2 },
        { status: '问题号', count: 1 },
      ],
      online: [],
    },
  }

  it('says which accounts the stock sums cover', () => {
    const byKey = new Map(summaryFigures(answer, true).map((figure) => [figure.key, figure]))
    expect(byKey.get('totalCost')).toMatchObject({
      value: '300.00',
      note: '有效库存回收价合计',
      detail: expect.stringMatching(/未出售、未作废.*（含出售中）；回收价未填的不计$/),
    })
    expect(byKey.get('totalSellingPrice')).toMatchObject({
      value: '450.00',
      note: '有效库存报价合计',
      detail: expect.stringMatching(/（含出售中）；报价未填的不计$/),
    })
    expect(byKey.get('expectedProfit')).toMatchObject({ negative: true })
    expect(byKey.get('status:问题号')).toMatchObject({
      value: '1',
      note: '筛选范围内「问题号」的账号数',
      counted: true,
    })
  })

  it('leaves the cost out without the cost right and shows dashes without an answer', () => {
    expect(summaryFigures(answer, false).map((figure) => figure.key)).not.toContain('totalCost')
    const empty = summaryFigures(null, true)
    expect(empty.find((figure) => figure.key === 'totalCost')?.value).toBe('—')
    expect(empty.some((figure) => figure.counted)).toBe(false)
  })
})

describe('tabs', () => {
  it('shows recovery with its permission and manage always; order panels wait', () => {
    expect(permittedTabs(() => true).map((tab) => tab.key)).toEqual(['recovery', 'manage'])
    expect(permittedTabs(() => false).map((tab) => tab.key)).toEqual(['manage'])
    const all = new Set(['recovery', 'manage', 'sales', 'after-sale'] as const)
    expect(permittedTabs((key) => key === 'account.sales-view', all).map((t) => t.key)).toEqual([
      'manage',
      'sales',
    ])
  })
})

import type { PermissionKey } from '@/client/session'
import { describe, expect, it } from 'vitest'
import { offeredColumns } from './columns'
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

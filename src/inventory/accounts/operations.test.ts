import { describe, expect, it } from 'vitest'
import type { Identity } from '@/client/session/identity'
import { accountOperations, menuOperations, primaryOperation } from './operations'
import type { GameAccount } from './types'

const ALL = [
  'account.sell',
  'account.sales-update',
  'account.sales-revoke',
  'account.recovery-complete',
  'account.recovery-return',
  'account.recovery-settle',
  'account.after-sale-create',
  'account.after-sale-handle',
  'account.void-restore',
  'account.edit',
  'account.mark-problem',
  'account.restore',
  'account.void',
  'account.listing-create',
  'account.listing-withdraw',
]

function identity(permissions: string[], extra: Partial<Identity> = {}): Identity {
  return {
    username: 'clerk',
    isAdmin: false,
    roles: [],
    permissions,
    workspace: 'tenant',
    actorId: 'u-1',
    ...extra,
  }
}

function account(extra: Partial<GameAccount>): GameAccount {
  return {
    id: 'a1',
    number: 'A0001',
    version: 1,
    gameId: 'g1',
    status: '待上架',
    accountStatus: '正常',
    recoveryStatus: '已完成',
    createdBy: 'u-1',
    ...extra,
  }
}

const keys = (a: GameAccount, who: Identity, tab?: string) =>
  accountOperations(a, who, { tab }).map((operation) => operation.key)

describe('operation availability', () => {
  const everyone = identity(ALL)
  it.each([
    ['待上架, normal', account({}), ['after-sale-open', 'edit', 'mark-problem', 'void', 'list']],
    [
      '已上架, normal',
      account({ status: '已上架' }),
      ['sell', 'after-sale-open', 'edit', 'mark-problem', 'void', 'delist', 'renovate', 'sync'],
    ],
    [
      '出售中 through a listing',
      account({ status: '出售中', saleListingId: 'l1' }),
      [
        'sale-complete',
        'sale-update',
        'sale-cancel',
        'after-sale-open',
        'edit',
        'mark-problem',
        'void',
      ],
    ],
    [
      '已售出 refunded: no after-sale',
      account({ status: '已售出', saleListingId: 'l1', sale: { refundedAmount: '10.00' } }),
      ['sale-update', 'sale-revoke', 'edit', 'mark-problem', 'void'],
    ],
    [
      'voided by hand: only restore of the void',
      account({ accountStatus: '作废号', voidReason: 'x' }),
      ['void-restore'],
    ],
    ['voided by a merge', account({ accountStatus: '作废号', mergedInto: 'a2' }), []],
    [
      'problem account: no distribution',
      account({ status: '已上架', accountStatus: '问题号' }),
      ['after-sale-open', 'edit', 'restore', 'void'],
    ],
    [
      'open recovery order: no listing',
      account({ recoveryStatus: '回收中' }),
      ['recovery-complete', 'recovery-return', 'after-sale-open', 'edit', 'mark-problem', 'void'],
    ],
    [
      'after-sale open',
      account({ status: '售后中', afterSaleOrder: { id: 's1', type: '回收售后' } }),
      ['after-sale-handle', 'edit', 'mark-problem', 'void'],
    ],
  ])('%s', (_name, row, expected) => {
    expect(keys(row, everyone)).toEqual([...expected, 'copy-product'])
  })

  it('settles on the recovery tab only, while something is payable and unsettled', () => {
    const row = account({
      recoveryOrder: { payableAmount: '100.00' },
      recoverySettleStatus: '部分结算',
    })
    expect(keys(row, everyone, 'recovery')).toContain('settle')
    expect(keys(row, everyone, 'manage')).not.toContain('settle')
    expect(keys({ ...row, recoverySettleStatus: '超额结算' }, everyone, 'recovery')).not.toContain(
      'settle',
    )
  })

  it('needs the permission of each operation and ownership for editing', () => {
    const bare = identity([])
    expect(keys(account({ status: '已上架' }), bare)).toEqual(['copy-product'])
    const other = identity(['account.edit'], { actorId: 'u-2' })
    expect(keys(account({}), other)).not.toContain('edit')
    expect(
      keys(account({}), identity(['account.edit'], { actorId: 'u-2', isAdmin: true })),
    ).toContain('edit')
  })

  it('shows completing a sale disabled while other stores are still to be taken down', () => {
    const row = account({
      status: '出售中',
      saleListingId: 'l1',
      pendingDelistChannelIds: ['panzhi'],
    })
    const operations = accountOperations(row, everyone)
    expect(operations.find((entry) => entry.key === 'sale-complete')?.disabled).toBe(true)
    // A disabled primary is not shown beside the row and stays in the menu.
    expect(primaryOperation(row, operations)).toBeNull()
    expect(menuOperations(row, operations).map((entry) => entry.key)).toContain('sale-complete')
  })
})

describe('primary operation', () => {
  const everyone = identity(ALL)
  it.each([
    [account({ accountStatus: '作废号' }), null],
    [account({ accountStatus: '问题号', status: '已上架' }), 'restore'],
    [account({ recoveryStatus: '回收中', status: '已上架' }), 'recovery-complete'],
    [account({ status: '出售中', saleListingId: 'l1' }), 'sale-complete'],
    [
      account({ status: '售后中', afterSaleOrder: { id: 's', type: '销售售后' } }),
      'after-sale-handle',
    ],
    [account({ status: '已上架' }), 'sell'],
    [account({ status: '已售出' }), 'after-sale-open'],
    [account({ status: '待上架' }), 'list'],
  ])('%#', (row, expected) => {
    const operations = accountOperations(row, everyone)
    const primary = primaryOperation(row, operations)
    expect(primary?.key ?? null).toBe(expected)
    if (primary) expect(menuOperations(row, operations)).not.toContain(primary)
  })

  it('is left out when the user may not run it', () => {
    const row = account({ status: '已上架' })
    expect(primaryOperation(row, accountOperations(row, identity(['account.void'])))).toBeNull()
  })
})

import { describe, expect, it, vi } from 'vitest'
import type { Identity } from '@/client/session/identity'
import { REASON_ACTIONS } from '@/inventory/actions/actionFields'
import {
  OPERATIONS,
  accountOperations,
  defineOperation,
  menuOperations,
  primaryOperation,
  runOperation,
  type AccountOperation,
  type OperationKey,
} from './operations'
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
    ['待上架, normal', account({}), ['edit', 'list', 'mark-problem', 'void']],
    [
      '已上架, normal',
      account({ status: '已上架' }),
      ['edit', 'delist', 'renovate', 'sync', 'mark-problem', 'void'],
    ],
    ['出售中: no distribution', account({ status: '出售中' }), ['edit', 'mark-problem', 'void']],
    [
      'voided by hand: only restore of the void',
      account({ accountStatus: '作废号', voidReason: 'x' }),
      ['void-restore'],
    ],
    ['voided by a merge', account({ accountStatus: '作废号', mergedInto: 'a2' }), []],
    ['voided and sold', account({ accountStatus: '作废号', status: '已售出' }), []],
    [
      'problem account',
      account({ status: '已上架', accountStatus: '问题号' }),
      ['edit', 'restore', 'void'],
    ],
    [
      'open recovery order',
      account({ recoveryStatus: '回收中' }),
      ['edit', 'recovery-complete', 'recovery-return', 'mark-problem', 'void'],
    ],
  ])('%s', (_name, row, expected) => {
    expect(keys(row, everyone)).toEqual([...expected, 'copy-product'])
  })

  it('needs the permission of each operation', () => {
    const bare = identity([])
    expect(keys(account({ status: '已上架' }), bare)).toEqual(['copy-product'])
    // Editing also needs the account to be one's own, unless one is an administrator.
    expect(keys(account({ createdBy: 'u-2' }), identity(ALL))).not.toContain('edit')
    expect(keys(account({ createdBy: 'u-2' }), identity(ALL, { isAdmin: true }))).toContain('edit')
    expect(keys(account({ recoveryStatus: '回收中' }), identity(['account.void']))).toEqual([
      'void',
      'copy-product',
    ])
    // Taking down has a permission of its own.
    expect(keys(account({ status: '已上架' }), identity(['account.listing-withdraw']))).toEqual([
      'delist',
      'copy-product',
    ])
  })
})

describe('operation registry', () => {
  it('runs every operation through exactly one handler, and actions the service knows', () => {
    const row = account({})
    for (const key of Object.keys(OPERATIONS) as OperationKey[]) {
      const handlers = {
        action: vi.fn(),
        copyProductText: vi.fn(),
        edit: vi.fn(),
        distribute: vi.fn(),
      }
      runOperation(key, row, handlers)
      const calls = [
        ...handlers.action.mock.calls,
        ...handlers.copyProductText.mock.calls,
        ...handlers.edit.mock.calls,
        ...handlers.distribute.mock.calls,
      ]
      expect(calls, key).toHaveLength(1)
      if (handlers.distribute.mock.calls.length) {
        expect(handlers.distribute).toHaveBeenCalledWith(key, row)
        expect(['list', 'delist', 'renovate', 'sync']).toContain(key)
      } else if (handlers.action.mock.calls.length) {
        expect(handlers.action).toHaveBeenCalledWith(key, row)
        expect(REASON_ACTIONS as readonly string[]).toContain(key)
      } else if (key === 'edit') {
        expect(handlers.edit).toHaveBeenCalledWith(row)
      } else {
        expect(handlers.copyProductText).toHaveBeenCalledWith(row)
      }
    }
  })

  it('refuses, at type-check time, an operation that names no handler', () => {
    // @ts-expect-error an operation cannot be declared without the handler that runs it
    const dead = defineOperation({ label: '转为售中', offered: () => true })
    expect(dead.label).toBe('转为售中')
    defineOperation({
      label: '转为售中',
      offered: () => true,
      // @ts-expect-error only the handlers the list supplies can be named
      handle: (handlers, row) => handlers.sell(row),
    })
  })
})

describe('primary operation', () => {
  const everyone = identity(ALL)
  it.each([
    [account({ accountStatus: '作废号' }), null],
    [account({ accountStatus: '问题号', status: '已上架' }), 'restore'],
    [account({ recoveryStatus: '回收中', status: '已上架' }), 'recovery-complete'],
    [account({ status: '已上架' }), null],
    [account({ status: '待上架' }), null],
  ])('%#', (row, expected) => {
    const operations = accountOperations(row, everyone)
    const primary = primaryOperation(row, operations)
    expect(primary?.key ?? null).toBe(expected)
    if (primary) expect(menuOperations(row, operations)).not.toContain(primary)
  })

  it('is left out when the user may not run it', () => {
    const row = account({ accountStatus: '问题号' })
    expect(primaryOperation(row, accountOperations(row, identity(['account.void'])))).toBeNull()
  })

  it('leaves a disabled primary in the menu instead of beside the row', () => {
    const row = account({ accountStatus: '问题号' })
    const operations: AccountOperation[] = [
      { key: 'restore', label: '恢复正常', disabled: true },
      { key: 'void', label: '作废账号', dangerous: true },
    ]
    expect(primaryOperation(row, operations)).toBeNull()
    expect(menuOperations(row, operations).map((entry) => entry.key)).toEqual(['restore', 'void'])
  })
})

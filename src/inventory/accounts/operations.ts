import { can, canEdit } from '@/client/session/permissions'
import type { Identity } from '@/client/session/identity'
import type { GameAccount } from './types'

export type OperationKind = 'account' | 'distribution' | 'copy'

export interface AccountOperation {
  key: string
  label: string
  kind: OperationKind
  dangerous?: boolean
  disabled?: boolean
}

export interface OperationContext {
  /** The inventory tab the row is shown in; `settle` is offered on the recovery tab only. */
  tab?: string
}

export const COPY_PRODUCT_TEXT = 'copy-product'

/** Distribution operations with the permission each needs. */
export const DISTRIBUTION_OPERATIONS = [
  { key: 'delist', label: '下架', permission: 'account.listing-withdraw', dangerous: true },
  { key: 'list', label: '上架', permission: 'account.listing-create' },
  { key: 'renovate', label: '翻新', permission: 'account.listing-create' },
  { key: 'sync', label: '同步状态', permission: 'account.listing-create' },
] as const

const SOLD_OR_BEFORE = new Set(['待上架', '已上架', '出售中', '已售出'])

function present(value: unknown): boolean {
  return value !== null && value !== undefined && value !== ''
}

function refunded(account: GameAccount): boolean {
  return present(account.sale?.refundedAmount)
}

type Rule = {
  key: string
  label: string
  dangerous?: boolean
  offered: (account: GameAccount, identity: Identity, context: OperationContext) => boolean
  disabled?: (account: GameAccount) => boolean
}

const ACCOUNT_RULES: readonly Rule[] = [
  {
    key: 'sell',
    label: '转为售中',
    offered: (a, i) =>
      can(i, 'account.sell') && a.status === '已上架' && a.accountStatus === '正常',
  },
  {
    key: 'sale-complete',
    label: '确认已售出',
    offered: (a, i) => can(i, 'account.sell') && present(a.saleListingId) && a.status === '出售中',
    disabled: (a) => (a.pendingDelistChannelIds ?? []).length > 0,
  },
  {
    key: 'sale-update',
    label: '修改订单',
    offered: (a, i) => can(i, 'account.sales-update') && present(a.saleListingId),
  },
  {
    key: 'sale-cancel',
    label: '取消出售',
    offered: (a, i) => can(i, 'account.sell') && present(a.saleListingId) && a.status === '出售中',
  },
  {
    key: 'sale-revoke',
    label: '撤销成交',
    offered: (a, i) =>
      can(i, 'account.sales-revoke') && present(a.saleListingId) && a.status === '已售出',
  },
  {
    key: 'recovery-complete',
    label: '完成回收',
    offered: (a, i) => can(i, 'account.recovery-complete') && a.recoveryStatus === '回收中',
  },
  {
    key: 'recovery-return',
    label: '退还号主',
    dangerous: true,
    offered: (a, i) => can(i, 'account.recovery-return') && a.recoveryStatus === '回收中',
  },
  {
    key: 'after-sale-open',
    label: '转售后',
    offered: (a, i) =>
      can(i, 'account.after-sale-create') &&
      !a.afterSaleOrder &&
      a.accountStatus !== '作废号' &&
      SOLD_OR_BEFORE.has(a.status) &&
      !(a.status === '已售出' && refunded(a)),
  },
  {
    key: 'after-sale-handle',
    label: '处理售后',
    offered: (a, i) => can(i, 'account.after-sale-handle') && !!a.afterSaleOrder,
  },
  {
    key: 'void-restore',
    label: '作废恢复',
    offered: (a, i) =>
      can(i, 'account.void-restore') &&
      a.accountStatus === '作废号' &&
      a.status !== '已售出' &&
      !present(a.voidSource) &&
      !present(a.mergedInto),
  },
  {
    key: 'settle',
    label: '回收结算',
    offered: (a, i, context) =>
      context.tab === 'recovery' &&
      can(i, 'account.recovery-settle') &&
      present(a.recoveryOrder?.payableAmount) &&
      a.recoverySettleStatus !== '已结算' &&
      a.recoverySettleStatus !== '超额结算',
  },
  {
    key: 'edit',
    label: '编辑资料',
    offered: (a, i) => canEdit(i, a) && a.accountStatus !== '作废号',
  },
  {
    key: 'mark-problem',
    label: '标记问题号',
    offered: (a, i) => can(i, 'account.mark-problem') && a.accountStatus === '正常',
  },
  {
    key: 'restore',
    label: '恢复正常',
    offered: (a, i) => can(i, 'account.restore') && a.accountStatus === '问题号',
  },
  {
    key: 'void',
    label: '作废账号',
    dangerous: true,
    offered: (a, i) => can(i, 'account.void') && a.accountStatus !== '作废号',
  },
]

/** Whether an account qualifies for a distribution operation (the permission aside). */
export function qualifiesForDistribution(account: GameAccount, key: string): boolean {
  if (account.accountStatus !== '正常') return false
  if (key === 'list') {
    if (account.recoveryStatus === '回收中') return false
    return account.status === '待上架'
  }
  return account.status === '已上架'
}

/** Every operation the user is offered for an account, in display order. */
export function accountOperations(
  account: GameAccount,
  identity: Identity,
  context: OperationContext = {},
): AccountOperation[] {
  const operations: AccountOperation[] = []
  for (const rule of ACCOUNT_RULES) {
    if (!rule.offered(account, identity, context)) continue
    const operation: AccountOperation = { key: rule.key, label: rule.label, kind: 'account' }
    if (rule.dangerous) operation.dangerous = true
    if (rule.disabled?.(account)) operation.disabled = true
    operations.push(operation)
  }
  for (const entry of DISTRIBUTION_OPERATIONS) {
    if (!can(identity, entry.permission) || !qualifiesForDistribution(account, entry.key)) continue
    const operation: AccountOperation = { key: entry.key, label: entry.label, kind: 'distribution' }
    if ('dangerous' in entry) operation.dangerous = true
    operations.push(operation)
  }
  operations.push({ key: COPY_PRODUCT_TEXT, label: '复制商品详情', kind: 'copy' })
  return operations
}

function primaryKey(account: GameAccount): string | null {
  if (account.accountStatus === '作废号') return null
  if (account.accountStatus === '问题号') return 'restore'
  if (account.recoveryStatus === '回收中') return 'recovery-complete'
  switch (account.status) {
    case '出售中':
      return 'sale-complete'
    case '售后中':
      return 'after-sale-handle'
    case '已上架':
      return 'sell'
    case '已售出':
      return 'after-sale-open'
    case '待上架':
      return 'list'
    default:
      return null
  }
}

/** The one operation shown beside a row: only when it is offered and not disabled. */
export function primaryOperation(
  account: GameAccount,
  operations: readonly AccountOperation[],
): AccountOperation | null {
  const key = primaryKey(account)
  const operation = operations.find((entry) => entry.key === key)
  return operation && !operation.disabled ? operation : null
}

/** The row's menu: every offered operation except the primary one. */
export function menuOperations(
  account: GameAccount,
  operations: readonly AccountOperation[],
): AccountOperation[] {
  const primary = primaryOperation(account, operations)
  return primary ? operations.filter((entry) => entry !== primary) : [...operations]
}

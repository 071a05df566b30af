import { can, canEdit } from '@/client/session/permissions'
import type { Identity } from '@/client/session/identity'
import type { ReasonAction } from '@/inventory/actions/actionFields'
import { DISTRIBUTION_OPERATIONS, accountQualifies } from '@/inventory/distribution/operations'
import type { DistributionAction, GameAccount } from './types'

/**
 * What carries an offered operation out. The inventory list supplies one function for
 * each; an operation can only name a handler listed here, and every operation must
 * name one, so nothing is offered that the interface cannot do.
 */
export interface OperationHandlers {
  /** Opens the dialog of an account action the service carries out. */
  action: (key: ReasonAction, account: GameAccount) => void
  /** Copies the account's product text for pasting into a store. */
  copyProductText: (account: GameAccount) => void
  /** Opens the account's detail dialog in editing mode. */
  edit: (account: GameAccount) => void
  /** Runs a distribution operation (push, take-down, renovation, status query) for the account. */
  distribute: (key: DistributionAction, account: GameAccount) => void
}

export interface OperationContext {
  /** The inventory tab the row is shown in. */
  tab?: string
}

/** One operation of the registry. `handle` is required: it names the handler that runs it. */
export interface OperationEntry {
  label: string
  dangerous?: boolean
  offered: (account: GameAccount, identity: Identity, context: OperationContext) => boolean
  disabled?: (account: GameAccount) => boolean
  handle: (handlers: OperationHandlers, account: GameAccount) => void
}

/** Declares one operation; an entry without its handler does not type-check. */
export function defineOperation(entry: OperationEntry): OperationEntry {
  return entry
}

function present(value: unknown): boolean {
  return value !== null && value !== undefined && value !== ''
}

const action = (key: ReasonAction) => (handlers: OperationHandlers, account: GameAccount) =>
  handlers.action(key, account)

const distribution = (key: DistributionAction) =>
  defineOperation({
    label: DISTRIBUTION_OPERATIONS[key].label,
    dangerous: key === 'delist' ? true : undefined,
    offered: (a, i) => can(i, DISTRIBUTION_OPERATIONS[key].permission) && accountQualifies(key, a),
    handle: (handlers, account) => handlers.distribute(key, account),
  })

/**
 * Every operation an account row may offer, in display order. Selling, settling and
 * after-sale join when their dialogs and service calls exist.
 */
export const OPERATIONS = {
  edit: defineOperation({
    label: '编辑',
    offered: (a, i) => canEdit(i, a) && a.accountStatus !== '作废号',
    handle: (handlers, account) => handlers.edit(account),
  }),
  list: distribution('list'),
  delist: distribution('delist'),
  renovate: distribution('renovate'),
  sync: distribution('sync'),
  'recovery-complete': defineOperation({
    label: '完成回收',
    offered: (a, i) => can(i, 'account.recovery-complete') && a.recoveryStatus === '回收中',
    handle: action('recovery-complete'),
  }),
  'recovery-return': defineOperation({
    label: '退还号主',
    dangerous: true,
    offered: (a, i) => can(i, 'account.recovery-return') && a.recoveryStatus === '回收中',
    handle: action('recovery-return'),
  }),
  'void-restore': defineOperation({
    label: '作废恢复',
    offered: (a, i) =>
      can(i, 'account.void-restore') &&
      a.accountStatus === '作废号' &&
      a.status !== '已售出' &&
      !present(a.voidSource) &&
      !present(a.mergedInto),
    handle: action('void-restore'),
  }),
  'mark-problem': defineOperation({
    label: '标记问题号',
    offered: (a, i) => can(i, 'account.mark-problem') && a.accountStatus === '正常',
    handle: action('mark-problem'),
  }),
  restore: defineOperation({
    label: '恢复正常',
    offered: (a, i) => can(i, 'account.restore') && a.accountStatus === '问题号',
    handle: action('restore'),
  }),
  void: defineOperation({
    label: '作废账号',
    dangerous: true,
    offered: (a, i) => can(i, 'account.void') && a.accountStatus !== '作废号',
    handle: action('void'),
  }),
  'copy-product': defineOperation({
    label: '复制商品详情',
    offered: () => true,
    handle: (handlers, account) => handlers.copyProductText(account),
  }),
} as const satisfies Record<string, OperationEntry>

export type OperationKey = keyof typeof OPERATIONS

/** An operation as a row shows it. */
export interface AccountOperation {
  key: OperationKey
  label: string
  dangerous?: boolean
  disabled?: boolean
}

/** Every operation the user is offered for an account, in display order. */
export function accountOperations(
  account: GameAccount,
  identity: Identity,
  context: OperationContext = {},
): AccountOperation[] {
  const operations: AccountOperation[] = []
  for (const [key, entry] of Object.entries(OPERATIONS) as [OperationKey, OperationEntry][]) {
    if (!entry.offered(account, identity, context)) continue
    const operation: AccountOperation = { key, label: entry.label }
    if (entry.dangerous) operation.dangerous = true
    if (entry.disabled?.(account)) operation.disabled = true
    operations.push(operation)
  }
  return operations
}

/** Carries an offered operation out through its handler. */
export function runOperation(
  key: OperationKey,
  account: GameAccount,
  handlers: OperationHandlers,
): void {
  const entry: OperationEntry = OPERATIONS[key]
  entry.handle(handlers, account)
}

function primaryKey(account: GameAccount): OperationKey | null {
  if (account.accountStatus === '作废号') return null
  if (account.accountStatus === '问题号') return 'restore'
  if (account.recoveryStatus === '回收中') return 'recovery-complete'
  return null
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

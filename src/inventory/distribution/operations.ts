import type { PermissionKey } from '@/client/session'
import type { DistributionAction, GameAccount } from '@/inventory/accounts/types'

export interface DistributionOperation {
  label: string
  permission: PermissionKey
  /** What the confirmation says when it shows nothing richer. */
  hint: string
}

/** The four ways an account goes to, leaves or is refreshed in the stores, in display order. */
export const DISTRIBUTION_OPERATIONS = {
  list: {
    label: '上架',
    permission: 'account.listing-create',
    hint: '账号转为已上架，推送到所选店铺，报价按店铺比例与加价计算',
  },
  delist: {
    label: '下架',
    permission: 'account.listing-withdraw',
    hint: '到全部店铺下架，账号回到待上架',
  },
  renovate: {
    label: '翻新',
    permission: 'account.listing-create',
    hint: '逐个店铺先下架再重新上架，刷新平台排序',
  },
  sync: {
    label: '同步状态',
    permission: 'account.listing-create',
    hint: '查询各店铺平台商品的最新状态',
  },
} as const satisfies Record<DistributionAction, DistributionOperation>

export const DISTRIBUTION_KEYS = Object.keys(DISTRIBUTION_OPERATIONS) as DistributionAction[]

/**
 * Whether the account may take part in the operation: healthy accounts only; pushing
 * needs a waiting account without an open recovery, the others a listed account.
 */
export function accountQualifies(key: DistributionAction, account: GameAccount): boolean {
  if (account.accountStatus !== '正常') return false
  if (key === 'list') return account.status === '待上架' && account.recoveryStatus !== '回收中'
  return account.status === '已上架'
}

/** "账号 {number}" for one account, "{n} 个账号" for several. */
export function targetText(accounts: readonly Pick<GameAccount, 'number'>[]): string {
  return accounts.length === 1 ? `账号 ${accounts[0].number}` : `${accounts.length} 个账号`
}

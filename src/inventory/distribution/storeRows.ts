import type {
  DelistPreviewItem,
  DistributionCheck,
  DistributionCheckItem,
  DistributionProblem,
  DistributionStore,
  ProblemField,
  RelistMode,
} from '@/inventory/accounts/types'
import type { AccountType } from '@/stores/api/channelAccounts'
import type { BadgeTone, GroupListItem } from '@/stores/channels/groupList'
import { scheduleTime } from '@/stores/tasks/taskText'

/** "MM-DD HH:mm", with the year in front when it is not the current one. */
export { scheduleTime as shortTime }
/** The time left until a scheduled push, as the inventory and the task center show it. */
export { countdown as countdownText } from '@/stores/tasks/taskText'

/** The store's login state when it is not logged in, else null. */
export function loginStateText(status: string | undefined): string | null {
  if (status === 'verified') return null
  if (status === 'expired') return '登录已失效'
  if (status === 'connecting') return '登录中'
  return '未登录'
}

type NamedStore = Pick<DistributionStore, 'storeName' | 'notes' | 'externalUserId' | 'channelName'>

export function storeDisplayName(store: NamedStore): string {
  return store.storeName || store.notes || store.externalUserId || store.channelName
}

/** How the chosen accounts stand at one store. */
export interface StoreStanding {
  listed: number
  scheduled: number
  scheduledAt?: string | null
  fullyListed: boolean
  fullyScheduled: boolean
}

export function storeStanding(
  item: DistributionCheckItem | undefined,
  accountCount: number,
): StoreStanding {
  const listed = item?.listed ?? 0
  const scheduled = item?.scheduled ?? 0
  const fullyListed = listed > 0 && listed >= accountCount
  const fullyScheduled = !fullyListed && scheduled > 0 && scheduled + listed >= accountCount
  return { listed, scheduled, scheduledAt: item?.scheduledAt, fullyListed, fullyScheduled }
}

export function checkItem(
  check: DistributionCheck | null,
  storeId: string,
): DistributionCheckItem | undefined {
  return check?.items.find((item) => item.storeId === storeId)
}

/** Whether the store can be ticked for a push. */
export function storeSelectable(
  store: DistributionStore,
  item: DistributionCheckItem | undefined,
  accountCount: number,
): boolean {
  const standing = storeStanding(item, accountCount)
  return (
    loginStateText(store.connectionStatus) === null &&
    !standing.fullyListed &&
    !standing.fullyScheduled
  )
}

function storeBadge(
  store: DistributionStore,
  item: DistributionCheckItem | undefined,
  standing: StoreStanding,
): { label: string; tone: BadgeTone } {
  const login = loginStateText(store.connectionStatus)
  if (login) return { label: login, tone: 'muted' }
  if (standing.fullyListed) return { label: '已在售', tone: 'ok' }
  if (standing.fullyScheduled) return { label: '预约中', tone: 'warn' }
  const problems = item?.problems?.length ?? 0
  if (problems > 0) return { label: `资料不全 ${problems}`, tone: 'danger' }
  return { label: '已登录', tone: 'ok' }
}

function storeNote(
  store: DistributionStore,
  item: DistributionCheckItem | undefined,
  standing: StoreStanding,
  now: number,
): string | undefined {
  if (standing.fullyScheduled && standing.scheduledAt) {
    return `预约 ${scheduleTime(standing.scheduledAt, now)} 上架，可在任务中心取消`
  }
  if (!standing.fullyListed && standing.scheduled > 0) {
    return `${standing.scheduled} 个账号预约上架中`
  }
  if (!standing.fullyListed && standing.listed > 0) {
    return `${standing.listed} 个账号已在售，会跳过`
  }
  if (item?.original?.code) return `原商品 ${item.original.code}`
  if (item?.original?.reason) return `${item.original.reason}，新建商品`
  if (store.storeName && store.notes) return store.notes
  return undefined
}

/** The store as a row of the picker: badge, second line and whether it can be ticked. */
export function pickerRow(
  store: DistributionStore,
  check: DistributionCheck | null,
  accountCount: number,
  now: number,
): GroupListItem {
  const item = checkItem(check, store.id)
  const standing = storeStanding(item, accountCount)
  return {
    ...storeIdentity(store),
    extra: storeNote(store, item, standing, now),
    disabled: !storeSelectable(store, item, accountCount),
    badge: storeBadge(store, item, standing),
  }
}

function storeIdentity(store: Omit<DistributionStore, 'connectionStatus'>): GroupListItem {
  return {
    id: store.id,
    name: storeDisplayName(store),
    channelCode: store.channelCode,
    channelName: store.channelName,
    iconUrl: store.iconUrl,
    accountType: (store.accountType ?? 'merchant') as AccountType,
    externalUserId: store.externalUserId,
  }
}

/** The first logged-in store of each platform, in list order. */
export function preselectedStores(stores: readonly DistributionStore[]): string[] {
  const platforms = new Set<string>()
  const chosen: string[] = []
  for (const store of stores) {
    if (store.connectionStatus !== 'verified' || platforms.has(store.channelCode)) continue
    platforms.add(store.channelCode)
    chosen.push(store.id)
  }
  return chosen
}

/** The selection without the stores where every account is already on sale or scheduled. */
export function withoutCoveredStores(
  selected: readonly string[],
  check: DistributionCheck,
  accountCount: number,
): string[] {
  return selected.filter((id) => {
    const item = checkItem(check, id)
    return (item?.listed ?? 0) + (item?.scheduled ?? 0) < accountCount
  })
}

/** The push mode a store starts with: the earlier product when the check offers one. */
export function defaultRelistMode(item: DistributionCheckItem | undefined): RelistMode {
  return item?.original?.code ? 'original' : 'new'
}

/** Platform names with two or more ticked stores, in list order. */
export function duplicatePlatforms(
  stores: readonly DistributionStore[],
  selected: readonly string[],
): string[] {
  const counts = new Map<string, number>()
  for (const store of stores) {
    if (!selected.includes(store.id)) continue
    counts.set(store.channelName, (counts.get(store.channelName) ?? 0) + 1)
  }
  return [...counts].filter(([, count]) => count > 1).map(([name]) => name)
}

/** The fields of a problem; a problem without fields is one account field named by its reason. */
export function problemFields(problem: DistributionProblem): ProblemField[] {
  if (problem.fields?.length) return problem.fields
  const reason = problem.reason ?? ''
  return [{ label: reason, hint: reason, store: false }]
}

export interface AccountProblem {
  accountId: string
  number?: string
  fields: ProblemField[]
}

/** A ticked store whose accounts or own data are incomplete. */
export interface StoreProblems {
  store: DistributionStore
  /** Distinct labels of what the store itself lacks. */
  storeFields: string[]
  /** Accounts lacking data of their own, with those fields. */
  accounts: AccountProblem[]
}

export function storeProblems(
  stores: readonly DistributionStore[],
  check: DistributionCheck | null,
  selected: readonly string[],
): StoreProblems[] {
  const result: StoreProblems[] = []
  for (const store of stores) {
    if (!selected.includes(store.id)) continue
    const problems = checkItem(check, store.id)?.problems ?? []
    if (problems.length === 0) continue
    const storeFields: string[] = []
    const accounts: AccountProblem[] = []
    for (const problem of problems) {
      const fields = problemFields(problem)
      for (const field of fields) {
        if (field.store && !storeFields.includes(field.label)) storeFields.push(field.label)
      }
      const own = fields.filter((field) => !field.store)
      if (own.length > 0) {
        accounts.push({ accountId: problem.accountId, number: problem.number, fields: own })
      }
    }
    result.push({ store, storeFields, accounts })
  }
  return result
}

/** Whether the push is blocked by incomplete data: failed accounts or a ticked store with problems. */
export function hasBlockingProblems(
  check: DistributionCheck | null,
  selected: readonly string[],
): boolean {
  if (!check) return false
  if (check.failures.length > 0) return true
  return selected.some((id) => (checkItem(check, id)?.problems?.length ?? 0) > 0)
}

/** A store of the take-down preview as a row: what goes down there. */
export function delistRow(item: DelistPreviewItem, accountCount: number): GroupListItem {
  const listings = item.listings
  const row: GroupListItem = storeIdentity({ ...item, id: item.storeId })
  const hasProduct = (listing: (typeof listings)[number]) =>
    Boolean(listing.externalId || listing.externalCode)
  if (listings.length === 1) {
    const [listing] = listings
    row.badge = hasProduct(listing)
      ? {
          label: [listing.syncStatus, listing.externalCode || listing.externalId]
            .filter(Boolean)
            .join(' · '),
          tone: 'ok',
        }
      : { label: '平台无商品，直接撤下', tone: 'warn' }
    if (accountCount > 1 && listing.number) row.extra = listing.number
  } else {
    row.badge = { label: `${listings.length} 个账号`, tone: 'muted' }
    const bare = listings.filter((listing) => !hasProduct(listing)).length
    if (bare > 0) row.extra = `其中 ${bare} 个平台无商品，直接撤下`
  }
  return row
}

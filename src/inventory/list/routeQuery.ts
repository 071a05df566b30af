import type { LocationQuery } from 'vue-router'
import { decodeStatuses, isAttributeKey, type FlatFilters } from './filterValues'
import { DEFAULT_TAB, isInventoryTab, MANAGE_STATUSES, type InventoryTab } from './tabs'

/** Filter keys a link to the inventory may carry. */
export const ADOPTED_KEYS: readonly string[] = [
  'q',
  'realNameStatus',
  'rebindCooldown',
  'minPrice',
  'maxPrice',
  'createdBy',
  'createdFrom',
  'createdTo',
  'reviewResult',
  'sortBy',
  'sortOrder',
  'status',
  'statuses',
  'accountStatus',
  'vendor',
  'gameId',
  'accountType',
  'serverId',
  'recoveryEmployeeId',
  'recoveryChannelId',
  'listingChannelId',
  'channelState',
  'codeChannel',
  'codes',
  'tagId',
  'distributionTagId',
]

function text(value: LocationQuery[string] | undefined): string {
  const first = Array.isArray(value) ? value[0] : value
  return typeof first === 'string' ? first : ''
}

/** The adoptable filter keys of a query that carry a non-empty text. */
export function queryFilters(query: LocationQuery): FlatFilters {
  const found: FlatFilters = {}
  for (const key of Object.keys(query)) {
    if (!ADOPTED_KEYS.includes(key) && !isAttributeKey(key)) continue
    const value = text(query[key])
    if (value !== '') found[key] = value
  }
  return found
}

/** The tab a filtered link means when it names none. */
export function inferTab(filters: FlatFilters): InventoryTab {
  if (filters.accountStatus === '问题号') return 'recovery'
  const statuses = filters.statuses
    ? decodeStatuses(filters.statuses)
    : filters.status
      ? [filters.status]
      : []
  if (statuses.length === 0) return 'manage'
  return statuses.every((status) => MANAGE_STATUSES.includes(status)) ? 'manage' : 'recovery'
}

export interface RouteAdoption {
  /** The tab the query asks for (before the permission check); none when it names nothing. */
  tab: InventoryTab | null
  /** Filters that replace the stored ones of that tab. */
  filters: FlatFilters | null
  accountId: string
}

export function readRoute(query: LocationQuery): RouteAdoption {
  const filters = queryFilters(query)
  const found = Object.keys(filters).length > 0
  const asked = text(query.tab)
  let tab: InventoryTab | null = null
  if (asked !== '') tab = isInventoryTab(asked) ? asked : DEFAULT_TAB
  else if (found) tab = inferTab(filters)
  return { tab, filters: found ? filters : null, accountId: text(query.accountId) }
}

/** The query the route is rewritten to, or null when it may stay as it is. */
export function rewrittenQuery(
  query: LocationQuery,
  adoption: RouteAdoption,
  chosenTab: InventoryTab,
): Record<string, string> | null {
  const asked = text(query.tab)
  if (!adoption.filters && (asked === '' || asked === chosenTab)) return null
  const next: Record<string, string> = {}
  if (adoption.accountId) next.accountId = adoption.accountId
  next.tab = chosenTab
  return next
}

import { valueText } from '@/ui/valueText'
import { INVENTORY_STATUSES } from '@/inventory/accounts/types'
import { tabDefinition } from './tabs'

/** The inventory filters as stored and sent: one flat object of non-empty texts. */
export type FlatFilters = Record<string, string>

const ATTRIBUTE_KEY = /^(attribute|attributeMin|attributeMax)\.([A-Za-z0-9_-]+)$/
export const ATTRIBUTE_GROUPS = ['attribute', 'attributeMin', 'attributeMax'] as const

export function isAttributeKey(key: string): boolean {
  return ATTRIBUTE_KEY.test(key)
}

function isEmpty(value: unknown): boolean {
  return (
    value === null ||
    value === undefined ||
    value === '' ||
    (Array.isArray(value) && value.length === 0)
  )
}

/** Keeps the non-empty values as texts; anything that is not a plain object reads as empty. */
export function flatFilters(source: unknown): FlatFilters {
  if (!source || typeof source !== 'object' || Array.isArray(source)) return {}
  const result: FlatFilters = {}
  for (const [key, value] of Object.entries(source as Record<string, unknown>)) {
    if (isEmpty(value) || typeof value === 'object') continue
    result[key] = valueText(value)
  }
  return result
}

/** The filter model's shape: attribute keys nested under their group, the rest as they are. */
export function nestFilters(flat: FlatFilters): Record<string, unknown> {
  const nested: Record<string, unknown> = {}
  for (const [key, value] of Object.entries(flat)) {
    const match = ATTRIBUTE_KEY.exec(key)
    if (!match) {
      nested[key] = value
      continue
    }
    const group = (nested[match[1]] ??= {}) as Record<string, string>
    group[match[2]] = value
  }
  return nested
}

/** The inverse of `nestFilters`: the attribute groups become `group.{id}` keys; empties go. */
export function flattenFilters(nested: Record<string, unknown>): FlatFilters {
  const result: FlatFilters = {}
  for (const [key, value] of Object.entries(nested)) {
    if (
      (ATTRIBUTE_GROUPS as readonly string[]).includes(key) &&
      value &&
      typeof value === 'object'
    ) {
      for (const [id, inner] of Object.entries(value as Record<string, unknown>)) {
        if (!isEmpty(inner) && typeof inner !== 'object' && /^[A-Za-z0-9_-]+$/.test(id))
          result[`${key}.${id}`] = valueText(inner)
      }
      continue
    }
    if (isEmpty(value) || typeof value === 'object') continue
    result[key] = valueText(value)
  }
  return result
}

/** Reads `statuses` ("all", "none" or a comma list) into the statuses it names, in fixed order. */
export function decodeStatuses(text: string | undefined): string[] {
  if (text === undefined || text === '' || text === 'none') return []
  if (text === 'all') return [...INVENTORY_STATUSES]
  const named = new Set(text.split(',').map((part) => part.trim()))
  return INVENTORY_STATUSES.filter((status) => named.has(status))
}

export function encodeStatuses(statuses: readonly string[]): string {
  const chosen = new Set(statuses)
  const ordered = INVENTORY_STATUSES.filter((status) => chosen.has(status))
  if (ordered.length === 0) return 'none'
  if (ordered.length === INVENTORY_STATUSES.length) return 'all'
  return ordered.join(',')
}

/** The stored filters brought into the shape a tab works with. */
export function normalizeFilters(stored: FlatFilters, tab: string): FlatFilters {
  const definition = tabDefinition(tab)
  const { afterSale: _a, recoverySettleStatus, view: _v, ...rest } = stored
  const result: FlatFilters = { ...rest }
  if (definition.key === 'recovery') {
    if (recoverySettleStatus) result.recoverySettleStatus = recoverySettleStatus
    result.view = 'recovery'
  }
  if (!result.sortBy && definition.defaultSort) result.sortBy = definition.defaultSort
  const tabStatuses = definition.statuses
  if (tabStatuses.length === 0) {
    delete result.status
    delete result.statuses
    return result
  }
  if (result.status && !result.statuses && tabStatuses.includes(result.status)) return result
  delete result.status
  const kept = decodeStatuses(result.statuses).filter((status) => tabStatuses.includes(status))
  result.statuses = encodeStatuses(kept.length > 0 ? kept : tabStatuses)
  return result
}

/** The statuses the status row shows ticked. */
export function tickedStatuses(filters: FlatFilters, tab: string): string[] {
  const tabStatuses = tabDefinition(tab).statuses
  if (filters.status && !filters.statuses)
    return tabStatuses.includes(filters.status) ? [filters.status] : []
  return decodeStatuses(filters.statuses).filter((status) => tabStatuses.includes(status))
}

export type StatusToggle = { statuses: string[] } | { refused: string }

export const KEEP_ONE_STATUS = '至少保留一个状态'

/**
 * One click in the status row: "全部" ticks all, or on a full row leaves the first
 * status; a single box toggles, but the last ticked one stays.
 */
export function toggleStatus(
  ticked: readonly string[],
  tabStatuses: readonly string[],
  /** A status, or 'all'. */
  clicked: string,
): StatusToggle {
  if (clicked === 'all') {
    const full = tabStatuses.every((status) => ticked.includes(status))
    return { statuses: full ? tabStatuses.slice(0, 1) : [...tabStatuses] }
  }
  if (ticked.includes(clicked)) {
    if (ticked.length === 1) return { refused: KEEP_ONE_STATUS }
    return { statuses: tabStatuses.filter((s) => s !== clicked && ticked.includes(s)) }
  }
  return { statuses: tabStatuses.filter((s) => s === clicked || ticked.includes(s)) }
}

/** Writes a new status choice: the single `status` goes, `statuses` holds the choice. */
export function withStatuses(filters: FlatFilters, statuses: readonly string[]): FlatFilters {
  const { status: _s, ...rest } = filters
  return { ...rest, statuses: encodeStatuses(statuses) }
}

/**
 * After an edit of the game: account type and server go unless they changed together
 * with the game, and every attribute filter goes.
 */
export function afterGameChange(previous: FlatFilters, next: FlatFilters): FlatFilters {
  if ((previous.gameId ?? '') === (next.gameId ?? '')) return next
  const result: FlatFilters = {}
  for (const [key, value] of Object.entries(next)) {
    if (isAttributeKey(key)) continue
    if ((key === 'accountType' || key === 'serverId') && previous[key] === value) continue
    result[key] = value
  }
  return result
}

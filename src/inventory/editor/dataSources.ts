import { EMPTY_TEXT, readableDate } from '@/frame/list/tableText'

/** Where an account and its tracked values came from. */
export interface AccountDataSources {
  entry?: {
    source?: string
    channelName?: string
    productCode?: string
    productId?: string
    syncedAt?: string
    createdBy?: string
    createdAt?: string
  } | null
  fields?: { field: string; label: string; value?: unknown; source?: string; at?: string }[]
  listings?: {
    id: string
    storeName?: string
    externalCode?: string
    externalId?: string
    unlinkedAt?: string | null
    withdrawnAt?: string | null
    lastSyncedAt?: string | null
  }[]
  changes?: {
    id: string
    field: string
    before?: unknown
    after?: unknown
    source?: string
    reason?: string
    operator?: string
    createdAt?: string
  }[]
  issues?: {
    id: string
    type: string
    status: string
    channelName?: string
    fieldLabel?: string
    localValue?: unknown
    sourceValue?: unknown
    history?: { note?: string; operator?: string; at?: string }[]
  }[]
}

const asText = (value: unknown): string =>
  typeof value === 'string'
    ? value
    : value === null || value === undefined
      ? ''
      : JSON.stringify(value)
const filled = (value: unknown): boolean => asText(value).trim() !== ''
const shown = (value: unknown): string => (filled(value) ? asText(value) : '未知')
const day = (value: unknown) => readableDate(value, false)
const joined = (parts: unknown[]) => parts.filter(filled).map(asText).join(' · ')

/** The line that tells how the account came into the inventory. */
export function originLine(entry: AccountDataSources['entry']): string {
  if (!entry) return EMPTY_TEXT
  if (entry.source === 'sync' || filled(entry.syncedAt)) {
    return `${entry.channelName ?? ''}同步新建 · 平台商品 ${entry.productCode || entry.productId || EMPTY_TEXT} · ${day(entry.syncedAt)}`
  }
  return `本地录入 · ${entry.createdBy || EMPTY_TEXT} · ${day(entry.createdAt)}`
}

const DATE_FIELDS = new Set(['acquiredAt'])

/** A tracked field: its value text and its source line. */
export function fieldLines(field: NonNullable<AccountDataSources['fields']>[number]): {
  value: string
  source: string
} {
  const dated = DATE_FIELDS.has(field.field) || field.label === '真实入库时间'
  const value = filled(field.value) ? (dated ? day(field.value) : asText(field.value)) : '未知'
  const source = filled(field.source)
    ? asText(field.source)
    : filled(field.value)
      ? '来源未记录'
      : '待补录'
  return { value, source: filled(field.at) ? `${source} · ${day(field.at)}` : source }
}

export function listingState(listing: NonNullable<AccountDataSources['listings']>[number]): string {
  if (filled(listing.unlinkedAt)) return '已解除关联'
  if (filled(listing.withdrawnAt)) return '已撤下'
  return '已关联'
}

export function changeLines(change: NonNullable<AccountDataSources['changes']>[number]): {
  title: string
  detail: string
} {
  return {
    title: `${change.field}：${shown(change.before)} → ${shown(change.after)}`,
    detail: joined([change.source, change.reason, change.operator, day(change.createdAt)]),
  }
}

export function conflictLine(issue: NonNullable<AccountDataSources['issues']>[number]): string {
  return `${joined([issue.channelName, issue.fieldLabel])}：本地 ${shown(issue.localValue)} / 平台 ${shown(issue.sourceValue)}`
}

export const historyLine = (line: { note?: string; operator?: string; at?: string }) =>
  joined([line.note, line.operator, day(line.at)])

import type { AccountType } from '@/stores/api/channelAccounts'

export type BadgeTone = 'ok' | 'warn' | 'muted' | 'danger'

/** One store as the grouped list shows it. */
export interface GroupListItem {
  id: string
  name: string
  channelCode: string
  channelName: string
  iconUrl?: string
  accountType: AccountType
  externalUserId?: string
  /** Added to the second line. */
  extra?: string
  disabled?: boolean
  badge?: { label: string; tone: BadgeTone }
}

/** The items with all stores of a platform together, platforms in order of first appearance. */
export function groupedOrder<T extends Pick<GroupListItem, 'channelCode'>>(
  items: readonly T[],
): T[] {
  const codes: string[] = []
  for (const item of items) if (!codes.includes(item.channelCode)) codes.push(item.channelCode)
  return codes.flatMap((code) => items.filter((item) => item.channelCode === code))
}

/** The second line: platform, identity and the item's note. */
export function secondLine(item: GroupListItem): string {
  return [item.channelName, item.accountType === 'personal' ? '个人' : '企业', item.extra]
    .filter(Boolean)
    .join(' · ')
}

/** The selection after ticking or unticking one row, kept in input order. */
export function toggledSelection(
  items: readonly GroupListItem[],
  selected: readonly string[],
  id: string,
  on: boolean,
): string[] {
  const chosen = new Set(selected)
  if (on) chosen.add(id)
  else chosen.delete(id)
  return items.filter((item) => chosen.has(item.id)).map((item) => item.id)
}

/** A count as a badge shows it: "99+" above 99. */
export function badgeText(count: number): string {
  return count > 99 ? '99+' : String(count)
}

export function taskBadgeName(label: string, count: number): string {
  return `${label}，${count} 个任务处理中`
}

export const SYNC_PENDING_LABEL = '同步待处理'

export function syncBadgeName(count: number): string {
  return `${SYNC_PENDING_LABEL}，${count} 项`
}

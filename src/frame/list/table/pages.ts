export type PageListEntry = number | 'ellipsis-start' | 'ellipsis-end'

/** The page buttons for page `current` (from 1) of `count` pages. */
export function pageList(current: number, count: number): PageListEntry[] {
  const range = (from: number, to: number) =>
    Array.from({ length: Math.max(0, to - from + 1) }, (_, index) => from + index)
  if (count <= 7) return range(1, count)
  if (current <= 4) return [...range(1, 5), 'ellipsis-end', count]
  if (current >= count - 3) return [1, 'ellipsis-start', ...range(count - 4, count)]
  return [1, 'ellipsis-start', ...range(current - 1, current + 1), 'ellipsis-end', count]
}

/** The offered page sizes plus the current one, without duplicates, ascending. */
export function pageSizeChoices(sizes: readonly number[], current: number): number[] {
  return [...new Set([...sizes, current])].sort((a, b) => a - b)
}

export function pageCount(total: number, pageSize: number): number {
  return pageSize > 0 ? Math.ceil(Math.max(0, total) / pageSize) : 0
}

/** The last page index for a row count, at least 0. */
export function lastPageIndex(total: number, pageSize: number): number {
  return Math.max(0, pageCount(total, pageSize) - 1)
}

export function isValidTotal(total: unknown): total is number {
  return typeof total === 'number' && Number.isFinite(total) && total >= 0
}

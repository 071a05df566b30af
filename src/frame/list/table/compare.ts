import { valueText } from '@/ui/valueText'
import type { ColumnDef, RowComparator, SortEntry } from '../types'

const COLLATOR = new Intl.Collator('zh-CN', { numeric: true })

/**
 * The default order of cell values: absent values first, numbers numerically,
 * everything else as Chinese text with digit runs compared as numbers.
 */
export function defaultCompare(a: unknown, b: unknown): number {
  const aAbsent = a === null || a === undefined
  const bAbsent = b === null || b === undefined
  if (aAbsent || bAbsent) return aAbsent === bAbsent ? 0 : aAbsent ? -1 : 1
  if (typeof a === 'number' && typeof b === 'number') return a - b
  return COLLATOR.compare(valueText(a), valueText(b))
}

/** Reads a cell through the column's `dataIndex` (a name or a path of names), else its key. */
export function readCell(row: unknown, column: Pick<ColumnDef, 'key' | 'dataIndex'>): unknown {
  const path = column.dataIndex ?? column.key
  if (typeof path === 'string') return (row as Record<string, unknown> | null)?.[path]
  let value: unknown = row
  for (const name of path) {
    if (value === null || typeof value !== 'object') return undefined
    value = (value as Record<string, unknown>)[name]
  }
  return value
}

/** The comparison for the first sort entry, or nothing when no sortable column is named. */
export function rowComparator<Row>(
  sorting: readonly SortEntry[],
  leaves: readonly ColumnDef<Row>[],
): RowComparator<Row> | undefined {
  const entry = sorting[0]
  if (!entry) return undefined
  const column = leaves.find((leaf) => leaf.key === entry.id)
  if (!column?.sorter) return undefined
  const sorter = column.sorter
  const ascending: RowComparator<Row> =
    typeof sorter === 'function'
      ? sorter
      : (a, b) => defaultCompare(readCell(a, column), readCell(b, column))
  return entry.desc ? (a, b) => ascending(b, a) : ascending
}

/** The next state of a sortable header: unsorted → ascending → descending → unsorted. */
export function nextSorting(sorting: readonly SortEntry[], key: string): SortEntry[] {
  const current = sorting[0]?.id === key ? sorting[0] : undefined
  if (!current) return [{ id: key, desc: false }]
  if (!current.desc) return [{ id: key, desc: true }]
  return []
}

import type { RowComparator } from '../types'

export interface VisibleRow<Row> {
  row: Row
  key: string
  depth: number
  expandable: boolean
  expanded: boolean
}

export interface FlattenOptions<Row> {
  rowKey: (row: Row) => string
  expanded: true | Readonly<Record<string, boolean>>
  getChildren?: (row: Row) => Row[] | undefined | null
  canExpand?: (row: Row) => boolean
  compare?: RowComparator<Row>
}

export function sortRows<Row>(rows: readonly Row[], compare?: RowComparator<Row>): Row[] {
  return compare ? [...rows].sort(compare) : [...rows]
}

/** The visible entries of a (tree) list: each expanded row followed by its sorted children. */
export function flattenRows<Row>(
  rows: readonly Row[],
  options: FlattenOptions<Row>,
): VisibleRow<Row>[] {
  const result: VisibleRow<Row>[] = []
  const visit = (list: readonly Row[], depth: number) => {
    for (const row of list) {
      const key = options.rowKey(row)
      const children = options.getChildren?.(row) ?? []
      const expandable = children.length > 0 || options.canExpand?.(row) === true
      const expanded = expandable && (options.expanded === true || options.expanded[key] === true)
      result.push({ row, key, depth, expandable, expanded })
      if (expanded && children.length > 0) visit(sortRows(children, options.compare), depth + 1)
    }
  }
  visit(rows, 0)
  return result
}

/** Every key of a tree of rows, children included. */
export function allRowKeys<Row>(
  rows: readonly Row[],
  rowKey: (row: Row) => string,
  getChildren?: (row: Row) => Row[] | undefined | null,
): Set<string> {
  const keys = new Set<string>()
  const visit = (list: readonly Row[]) => {
    for (const row of list) {
      keys.add(rowKey(row))
      const children = getChildren?.(row)
      if (children?.length) visit(children)
    }
  }
  visit(rows)
  return keys
}

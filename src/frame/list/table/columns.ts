import type { ColumnDef, PinningState, Side } from '../types'

/** Width of each leading utility column (expand toggle, row checkbox). */
export const UTILITY_COLUMN_WIDTH = 40

/** Removes hidden columns and header groups left without visible children. */
export function visibleColumns<Row>(
  columns: readonly ColumnDef<Row>[],
  visibility: Readonly<Record<string, boolean>>,
): ColumnDef<Row>[] {
  const result: ColumnDef<Row>[] = []
  for (const column of columns) {
    if (visibility[column.key] === false) continue
    if (column.children) {
      const children = visibleColumns(column.children, visibility)
      if (children.length > 0) result.push({ ...column, children })
    } else result.push(column)
  }
  return result
}

export function leafColumns<Row>(columns: readonly ColumnDef<Row>[]): ColumnDef<Row>[] {
  return columns.flatMap((column) => (column.children ? leafColumns(column.children) : [column]))
}

export function stickySide(column: ColumnDef, pinning: PinningState): Side | undefined {
  if (column.key === 'actions') return 'right'
  if (pinning.left?.includes(column.key)) return 'left'
  if (pinning.right?.includes(column.key)) return 'right'
  return column.fixed
}

export interface HeaderCell<Row> {
  column: ColumnDef<Row>
  colSpan: number
  rowSpan: number
  isGroup: boolean
}

function depthOf(columns: readonly ColumnDef[]): number {
  return Math.max(
    1,
    ...columns.map((column) => (column.children ? 1 + depthOf(column.children) : 1)),
  )
}

/** Header rows: a group spans its visible leaves and one row; a leaf spans down to the last row. */
export function headerRows<Row>(columns: readonly ColumnDef<Row>[]): HeaderCell<Row>[][] {
  const depth = depthOf(columns)
  const rows: HeaderCell<Row>[][] = Array.from({ length: depth }, () => [])
  const place = (list: readonly ColumnDef<Row>[], level: number) => {
    for (const column of list) {
      if (column.children) {
        rows[level].push({
          column,
          colSpan: leafColumns(column.children).length,
          rowSpan: 1,
          isGroup: true,
        })
        place(column.children, level + 1)
      } else rows[level].push({ column, colSpan: 1, rowSpan: depth - level, isGroup: false })
    }
  }
  place(columns, 0)
  return rows
}

export interface StickyPlacement {
  side: Side
  /** Distance from that side's edge in pixels. */
  offset: number
}

/**
 * Where each sticky leaf sits: a left column after the widths of the leaves
 * before it plus the utility columns; a right column after the right-sticky
 * leaves that follow it.
 */
export function stickyPlacements(
  leaves: readonly ColumnDef[],
  pinning: PinningState,
  utilityColumns: number,
): Map<string, StickyPlacement> {
  const placements = new Map<string, StickyPlacement>()
  let before = utilityColumns * UTILITY_COLUMN_WIDTH
  for (const leaf of leaves) {
    if (stickySide(leaf, pinning) === 'left')
      placements.set(leaf.key, { side: 'left', offset: before })
    before += leaf.width ?? leaf.minWidth ?? 0
  }
  let after = 0
  for (const leaf of [...leaves].reverse()) {
    if (stickySide(leaf, pinning) !== 'right') continue
    placements.set(leaf.key, { side: 'right', offset: after })
    after += leaf.width ?? leaf.minWidth ?? 0
  }
  return placements
}

export function columnAlign(column: ColumnDef): 'left' | 'center' | 'right' {
  return column.align ?? (column.key === 'actions' ? 'right' : 'left')
}

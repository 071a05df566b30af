import type { ComputedRef, InjectionKey, Ref, Slots, StyleValue } from 'vue'
import type { ColumnDef } from '../types'
import type { VisibleRow } from './rows'

/** What a body cell needs that depends on its column only, worked out once per column. */
export interface LeafCell<Row> {
  column: ColumnDef<Row>
  style: StyleValue
  class: string
  slot: string | undefined
}

/** One run of body rows, drawn by its own component so that runs update on their own. */
export interface RowChunk<Row> {
  key: number
  entries: VisibleRow<Row>[]
  /** Cell values of `entries`, one list per entry in column order. */
  values: unknown[][]
}

/** The table's shared state that every run of rows reads. */
export interface RowsContext<Row> {
  slots: Slots
  leafCells: ComputedRef<LeafCell<Row>[]>
  hasExpandColumn: ComputedRef<boolean>
  hasSelectColumn: ComputedRef<boolean>
  selectColumnIndex: ComputedRef<number>
  detailRows: ComputedRef<boolean>
  spanAll: ComputedRef<number>
  selection: Ref<Record<string, boolean>>
  selectionPending: () => boolean
  utilityStyle: (index: number) => StyleValue
  isSelectable: (row: Row) => boolean | undefined
  rowLabel: (row: Row) => string | undefined
  toggleRow: (entry: VisibleRow<Row>, selected: boolean) => void
  toggleExpanded: (entry: VisibleRow<Row>) => void
  openRow: (row: Row) => void
  /** Whether the tab order reaches the rows through this one. */
  isTabStop: (key: string) => boolean
  rowKeydown: (event: KeyboardEvent, entry: VisibleRow<Row>) => void
}

// eslint-disable-next-line @typescript-eslint/no-explicit-any -- one key serves tables of every row type
export const ROWS_CONTEXT: InjectionKey<RowsContext<any>> = Symbol('data-table-rows')

/** Rows per run: small enough that a run draws within a frame. */
export const CHUNK_SIZE = 16

/** Splits the entries and their cell values into runs of CHUNK_SIZE. */
export function chunkRows<Row>(entries: VisibleRow<Row>[], values: unknown[][]): RowChunk<Row>[] {
  const chunks: RowChunk<Row>[] = []
  for (let start = 0; start < entries.length; start += CHUNK_SIZE)
    chunks.push({
      key: start,
      entries: entries.slice(start, start + CHUNK_SIZE),
      values: values.slice(start, start + CHUNK_SIZE),
    })
  return chunks
}

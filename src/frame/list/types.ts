import type { VNodeChild } from 'vue'

export type Align = 'left' | 'center' | 'right'
export type Side = 'left' | 'right'
export type CellFormat = 'copy' | 'ellipsis' | 'datetime' | 'date'
export type RowComparator<Row> = (a: Row, b: Row) => number

/** One column of a `DataTable`; a column with `children` is a header group. */
// eslint-disable-next-line @typescript-eslint/no-explicit-any -- column lists of unknown rows must accept any row's columns
export interface ColumnDef<Row = any> {
  key: string
  title?: string
  /** Property name, or a list of names read one after another; defaults to `key`. */
  dataIndex?: string | readonly string[]
  width?: number
  minWidth?: number
  align?: Align
  fixed?: Side
  sorter?: boolean | RowComparator<Row>
  format?: CellFormat
  customRender?: (cell: { record: Row; text: unknown }) => VNodeChild
  cellClass?: string
  children?: ColumnDef<Row>[]
}

export interface PageState {
  pageIndex: number
  pageSize: number
}

export interface SortEntry {
  id: string
  desc: boolean
}

export interface PinningState {
  left?: string[]
  right?: string[]
}

export type PaginationMode = 'client' | 'server' | 'none'
export type SortingMode = 'client' | 'server' | 'none'
export type SelectionScope = 'page' | 'all'

export interface PageAnswer<Row> {
  items?: Row[]
  total?: number
  [member: string]: unknown
}

export type TableApi<Row> = (query: Record<string, unknown>) => Promise<PageAnswer<Row>>

export interface BatchOption {
  key: string
  label: string
  variant?: 'default' | 'destructive'
  disabled?: boolean
}

export const DEFAULT_PAGE: Readonly<PageState> = Object.freeze({ pageIndex: 0, pageSize: 20 })
export const DEFAULT_PAGE_SIZES: readonly number[] = [10, 20, 50, 100]

export type FilterType = 'input' | 'select' | 'radio' | 'number-range' | 'date-range' | 'cascader'

export interface FilterOption {
  label: string
  value: unknown
  disabled?: boolean
}

export interface CascaderNode {
  label: string
  value: unknown
  /** The state path this level sets; a node without it only groups. */
  field?: string
  selectable?: boolean
  children?: CascaderNode[]
}

export type FilterState = Record<string, unknown>
type Loaded<T> = T[] | Promise<T[]>

export interface FilterSchema {
  type: FilterType
  field?: string
  fields?: string[]
  label?: string
  placeholder?: string | { start?: string; end?: string }
  options?: FilterOption[] | (() => Loaded<FilterOption>) | (() => CascaderNode[])
  after?: (options: FilterOption[]) => FilterOption[]
  multiple?: boolean
  action?: { label: string; onSelect: () => void }
  min?: number
  max?: number
  /** `true` (or anything but a text) when valid, else the message to show. */
  validation?: (state: FilterState) => unknown
  months?: number
  more?: boolean
  fixed?: boolean
  clear?: boolean
  dependsOn?: string
  event?: 'input'
}

export interface FilterItem {
  fields: string[]
  key: string
  label: string
  loading: boolean
  options: FilterOption[]
  schema: FilterSchema
}

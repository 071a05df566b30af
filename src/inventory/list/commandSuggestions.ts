import type { CascaderNode, FilterItem } from '@/frame/list'

export interface NumberRange {
  min?: string
  max?: string
}

const NUMBER = '(\\d+(?:\\.\\d+)?)'
const AT_LEAST = new RegExp(`^${NUMBER}\\s*\\+$`)
const BETWEEN = new RegExp(`^${NUMBER}?\\s*(?:-|~|～|到|至)\\s*${NUMBER}?$`)

/** Reads "N+" and "A-B" (separators - ~ ～ 到 至, one side may be missing). */
export function readRange(typed: string): NumberRange | null {
  const text = typed.trim()
  const atLeast = AT_LEAST.exec(text)
  if (atLeast) return { min: atLeast[1] }
  const between = BETWEEN.exec(text)
  if (!between) return null
  const [, min, max] = between
  if (min === undefined && max === undefined) return null
  if (min !== undefined && max !== undefined && Number(min) > Number(max)) return null
  return { ...(min !== undefined && { min }), ...(max !== undefined && { max }) }
}

export function rangeLabel(range: NumberRange): string {
  if (range.min !== undefined && range.max !== undefined) return `${range.min} ~ ${range.max}`
  return range.min !== undefined ? `≥ ${range.min}` : `≤ ${range.max}`
}

export interface CommandSuggestion {
  id: string
  group: string
  label: string
  /** The item the entry edits; none for the search key. */
  itemKey?: string
  /** State paths and the values the entry writes (undefined empties a path). */
  values: Record<string, unknown>
}

export const SEARCH_GROUP = '搜索'
const MAX_MATCHES = 10

function contains(label: string, text: string): boolean {
  return label.toLowerCase().includes(text.toLowerCase())
}

function cascaderMatches(
  nodes: readonly CascaderNode[],
  text: string,
  trail: CascaderNode[] = [],
): CascaderNode[][] {
  const found: CascaderNode[][] = []
  for (const node of nodes) {
    const path = [...trail, node]
    if (node.field !== undefined && node.selectable !== false && contains(node.label, text))
      found.push(path)
    if (node.children) found.push(...cascaderMatches(node.children, text, path))
  }
  return found
}

function cascaderValues(item: FilterItem, path: readonly CascaderNode[]): Record<string, unknown> {
  const values: Record<string, unknown> = Object.fromEntries(item.fields.map((f) => [f, undefined]))
  for (const node of path) if (node.field !== undefined) values[node.field] = node.value
  return values
}

/** The entries the command box offers for the typed text, in the order they are listed. */
export function commandSuggestions(
  items: readonly FilterItem[],
  typed: string,
  nodesOf: (item: FilterItem) => readonly CascaderNode[],
  searchField = 'q',
): CommandSuggestion[] {
  const text = typed.trim()
  if (text === '') return []
  const matches: CommandSuggestion[] = []
  const range = readRange(text)
  if (range)
    for (const item of items) {
      if (item.schema.type !== 'number-range') continue
      const [start, end] = item.fields
      matches.push({
        id: `range:${item.key}`,
        group: '数值区间',
        label: `${item.label} ${rangeLabel(range)}`,
        itemKey: item.key,
        values: { [start]: range.min, [end]: range.max },
      })
    }
  for (const item of items) {
    if (item.schema.type === 'cascader') {
      cascaderMatches(nodesOf(item), text)
        .slice(0, 5)
        .forEach((path, index) =>
          matches.push({
            id: `node:${item.key}:${index}`,
            group: item.label,
            label: path.map((node) => node.label).join(' / '),
            itemKey: item.key,
            values: cascaderValues(item, path),
          }),
        )
    } else if (item.schema.type === 'select' || item.schema.type === 'radio') {
      item.options
        .filter((option) => !option.disabled && contains(option.label, text))
        .slice(0, 3)
        .forEach((option, index) =>
          matches.push({
            id: `option:${item.key}:${index}`,
            group: item.label,
            label: option.label,
            itemKey: item.key,
            values: { [item.fields[0]]: option.value },
          }),
        )
    }
  }
  return [
    ...matches.slice(0, MAX_MATCHES),
    {
      id: 'search',
      group: SEARCH_GROUP,
      label: `编号、手机号、UID、账号、标题含「${text}」`,
      values: { [searchField]: text },
    },
  ]
}

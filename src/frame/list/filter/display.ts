import { valueText } from '@/ui/valueText'
import { getPath, isEmptyValue, sameValue, setPath } from './statePaths'
import type { CascaderNode, FilterItem, FilterSchema, FilterState } from './types'

/** The value paths of a definition. */
export function itemFields(schema: FilterSchema): string[] {
  if (schema.type === 'number-range' || schema.type === 'date-range' || schema.type === 'cascader')
    return [...(schema.fields ?? [])]
  if (schema.type === 'input') return [schema.field ?? 'keyword']
  return schema.field ? [schema.field] : []
}

/** The label of a definition: its own, else its hint without "请输入"/"请选择", else the field. */
export function itemLabel(schema: FilterSchema, fields: readonly string[]): string {
  if (schema.label) return schema.label
  const hint =
    typeof schema.placeholder === 'string' ? schema.placeholder : schema.placeholder?.start
  if (hint) return hint.replace(/^(请输入|请选择)/, '')
  return (fields[0] ?? '').split('.')[0]
}

export function cascaderNodes(schema: FilterSchema): CascaderNode[] {
  const options = schema.options
  const nodes = typeof options === 'function' ? options() : options
  return Array.isArray(nodes) ? nodes : []
}

/** The picked path of a cascader: at each level the first node matching the state (or holding a match). */
export function pickedPath(nodes: readonly CascaderNode[], state: FilterState): CascaderNode[] {
  for (const node of nodes) {
    if (node.field !== undefined) {
      if (
        !isEmptyValue(getPath(state, node.field)) &&
        sameValue(getPath(state, node.field), node.value)
      )
        return [node, ...pickedPath(node.children ?? [], state)]
    } else if (node.children) {
      const below = pickedPath(node.children, state)
      if (below.length > 0) return [node, ...below]
    }
  }
  return []
}

export function rangeText(start: unknown, end: unknown): string {
  const hasStart = !isEmptyValue(start)
  const hasEnd = !isEmptyValue(end)
  if (hasStart && hasEnd) return `${valueText(start)} ~ ${valueText(end)}`
  if (hasEnd) return `≤ ${valueText(end)}`
  if (hasStart) return `≥ ${valueText(start)}`
  return ''
}

/** The text of a condition on its chip and in the sheet; empty when it has no value. */
export function displayText(item: FilterItem, state: FilterState): string {
  const { schema, fields } = item
  switch (schema.type) {
    case 'cascader':
      return pickedPath(cascaderNodes(schema), state)
        .map((node) => node.label)
        .join(' / ')
    case 'select':
    case 'radio': {
      const value = getPath(state, fields[0] ?? '')
      const values = (Array.isArray(value) ? value : [value]).filter((v) => !isEmptyValue(v))
      return values
        .map((v) => item.options.find((option) => sameValue(option.value, v))?.label ?? String(v))
        .join('、')
    }
    case 'input': {
      const value = getPath(state, fields[0] ?? '')
      return isEmptyValue(value) ? '' : String(value)
    }
    default:
      return rangeText(getPath(state, fields[0] ?? ''), getPath(state, fields[1] ?? ''))
  }
}

export type RangeCheck =
  { ok: true; start: number | undefined; end: number | undefined } | { ok: false; message: string }

/** Reads and checks the two boxes of a number range against its bounds and validation. */
export function checkNumberRange(
  schema: FilterSchema,
  fields: readonly string[],
  state: FilterState,
  startText: string | number,
  endText: string | number,
): RangeCheck {
  const read = (text: string | number) => (String(text).trim() === '' ? undefined : Number(text))
  const start = read(startText)
  const end = read(endText)
  const outside = (n: number | undefined) =>
    n !== undefined &&
    (Number.isNaN(n) ||
      (schema.min !== undefined && n < schema.min) ||
      (schema.max !== undefined && n > schema.max))
  if (outside(start) || outside(end))
    return {
      ok: false,
      message: `请输入 ${schema.min ?? '-∞'} ~ ${schema.max ?? '+∞'} 之间的数字`,
    }
  if (schema.validation && start !== undefined && end !== undefined) {
    const tentative = JSON.parse(JSON.stringify(state)) as FilterState
    setPath(tentative, fields[0], start)
    setPath(tentative, fields[1], end)
    const result = schema.validation(tentative)
    if (result !== true)
      return { ok: false, message: typeof result === 'string' ? result : '区间范围无效' }
  }
  return { ok: true, start, end }
}

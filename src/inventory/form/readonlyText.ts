import { readableDate } from '@/frame/list'
import { FORM_LEVEL_LIMIT, levelLabel, levelValues } from '@/inventory/attributes/levels'
import { fieldType, type FormField } from './types'
import { isEmptyValue } from './validation'

export const EMPTY_DISPLAY = '—'

/** The labels of a list value (one chip each). */
export function listLabels(field: FormField, value: unknown[]): string[] {
  return value.map(
    (item) => field.options?.find((option) => option.value === item)?.label ?? String(item),
  )
}

/** A single value as read-only text. */
export function readonlyText(field: FormField, value: unknown): string {
  if (isEmptyValue(value)) return EMPTY_DISPLAY
  if (typeof value === 'boolean') return value ? '是' : '否'
  const type = fieldType(field)
  if (type === 'datetime' || type === 'datetime-local') return readableDate(value)
  if (type === 'number' && levelValues({ ...field, type }, FORM_LEVEL_LIMIT)) {
    return levelLabel(value)
  }
  if (field.options?.length) {
    const option = field.options.find((entry) => entry.value === value)
    if (option) return option.label
  }
  return String(value)
}

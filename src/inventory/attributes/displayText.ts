import { valueText } from '@/ui/valueText'
import type { AttributeDefinition, AttributeOption } from './types'

const optionLabel = (options: readonly AttributeOption[], value: unknown) =>
  options.find((option) => option.id === value)?.label

/** The text of an attribute value in issue views and public data. */
export function attributeDisplayText(
  definition: Pick<AttributeDefinition, 'id'>,
  value: unknown,
  options: readonly AttributeOption[],
): string {
  const own = options.filter((option) => option.attributeId === definition.id)
  if (Array.isArray(value)) {
    if (value.length === 0) return '无选项'
    return value.map((item) => optionLabel(own, item) ?? String(item)).join('、')
  }
  if (typeof value === 'boolean') return value ? '是' : '否'
  if (value === null || value === undefined) return ''
  return optionLabel(own, value) ?? valueText(value)
}

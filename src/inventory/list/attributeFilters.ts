import type { FilterSchema } from '@/frame/list'
import { FILTER_LEVEL_LIMIT, levelLabel, levelValues } from '@/inventory/attributes'
import type { AttributeDefinition, AttributeFormSet } from '@/inventory/attributes/types'

/** The level list of a whole-number attribute whose bounds span at most 20 values. */
export function attributeLevels(definition: Pick<AttributeDefinition, 'rules'>): number[] | null {
  const rules = definition.rules
  if (!rules || typeof rules.min !== 'number' || typeof rules.max !== 'number') return null
  return levelValues(
    { type: 'number', integer: rules.integer, min: rules.min, max: rules.max },
    FILTER_LEVEL_LIMIT,
  )
}

function filterable(set: AttributeFormSet, definition: AttributeDefinition): boolean {
  if (!definition.enabled || !definition.filterable) return false
  if (definition.valueType === 'datetime' || definition.valueType === 'image') return false
  if (!definition.groupId) return true
  return set.groups.some((group) => group.id === definition.groupId && group.enabled)
}

const bySortOrder = (a: { sortOrder: number }, b: { sortOrder: number }) =>
  a.sortOrder - b.sortOrder

/** One filter per enabled, filterable attribute of the chosen game (nested state paths). */
export function attributeFilterSchemas(set: AttributeFormSet | null): FilterSchema[] {
  if (!set) return []
  const schemas: FilterSchema[] = []
  for (const definition of [...set.definitions].sort(bySortOrder)) {
    if (!filterable(set, definition)) continue
    const id = definition.id
    const label = definition.label
    const field = `attribute.${id}`
    switch (definition.valueType) {
      case 'boolean':
        schemas.push({
          type: 'select',
          field,
          label,
          more: true,
          options: [
            { label: '是', value: 'true' },
            { label: '否', value: 'false' },
          ],
        })
        break
      case 'option':
      case 'option_list':
        schemas.push({
          type: 'select',
          field,
          label,
          more: true,
          options: set.options
            .filter((option) => option.attributeId === id && option.enabled)
            .sort(bySortOrder)
            .map((option) => ({
              value: option.id,
              label: option.category ? `${option.category} / ${option.label}` : option.label,
            })),
        })
        break
      case 'number': {
        const levels = attributeLevels(definition)
        if (levels) {
          schemas.push({
            type: 'select',
            field,
            label,
            more: true,
            options: levels.map((level) => ({ value: String(level), label: levelLabel(level) })),
          })
        } else {
          schemas.push({
            type: 'number-range',
            fields: [`attributeMin.${id}`, `attributeMax.${id}`],
            label,
            more: true,
            min: 0,
            placeholder: { start: '最低', end: '最高' },
          })
        }
        break
      }
      default:
        schemas.push({ type: 'input', field, label, more: true, placeholder: `请输入${label}` })
    }
  }
  return schemas
}

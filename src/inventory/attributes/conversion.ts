import type { FormField, FormFieldOption, FormFieldType } from '@/inventory/form/types'
import { isEmptyValue } from '@/inventory/form/validation'
import type {
  AttributeDefinition,
  AttributeFormSet,
  AttributeGroup,
  AttributeOption,
} from './types'

export type AttributeFieldMode = 'form' | 'filter'

export const ATTRIBUTE_SECTION = '游戏资料'
export const DISABLED_MARK = '（已停用）'
export const attributeFieldName = (definitionId: string) => `attribute_${definitionId}`

const UNGROUPED: AttributeGroup = { id: '', name: '', sortOrder: 0, enabled: true }

const chosenIds = (value: unknown): unknown[] =>
  Array.isArray(value) ? value : value === null || value === undefined ? [] : [value]

function fieldOptions(
  definition: AttributeDefinition,
  options: readonly AttributeOption[],
  value: unknown,
): FormFieldOption[] {
  const chosen = chosenIds(value)
  return options
    .filter((option) => option.attributeId === definition.id)
    .filter((option) => option.enabled || chosen.includes(option.id))
    .map((option) => {
      const base = option.category ? `${option.category} / ${option.label}` : option.label
      return {
        value: option.id,
        label: option.enabled ? base : `${base}${DISABLED_MARK}`,
        disabled: !option.enabled,
      }
    })
}

function fieldDescription(definition: AttributeDefinition, mode: AttributeFieldMode): string {
  const parts = [definition.helpText, definition.unit]
  if (mode === 'form') {
    if (definition.requiredOnIntake) parts.push('入库必填')
    if (definition.requiredOnListing) parts.push('上架必填')
  }
  return parts.filter((part) => !!part && part.trim() !== '').join(' · ')
}

function fieldType(definition: AttributeDefinition, mode: AttributeFieldMode): FormFieldType {
  const type = definition.controlType
  if (mode === 'filter' && (type === 'checkbox_group' || type === 'multi_select')) return 'select'
  return type
}

function toField(
  definition: AttributeDefinition,
  group: AttributeGroup,
  set: AttributeFormSet,
  value: unknown,
  mode: AttributeFieldMode,
): FormField {
  const stopped = !group.enabled || !definition.enabled
  const rules = definition.rules ?? {}
  const field: FormField = {
    name: attributeFieldName(definition.id),
    label: stopped ? `${definition.label}${DISABLED_MARK}` : definition.label,
    section: group.id ? `${ATTRIBUTE_SECTION} / ${group.name}` : ATTRIBUTE_SECTION,
    type: fieldType(definition, mode),
    optionalValue: true,
    requiredOnIntake: !!definition.requiredOnIntake,
    requiredOnListing: !!definition.requiredOnListing,
    initialValue: value,
    description: fieldDescription(definition, mode),
    step: rules.integer ? 1 : 0.01,
    options: fieldOptions(definition, set.options, value),
  }
  if (stopped) field.disabled = true
  if (mode === 'form') {
    if (rules.integer) field.integer = true
    if (rules.min != null) field.min = rules.min
    if (rules.max != null) field.max = rules.max
    if (rules.minLength != null) field.minLength = rules.minLength
    if (rules.maxLength != null) field.maxLength = rules.maxLength
  }
  return field
}

/**
 * The form fields of a game's attribute design. `values` are the account's
 * attribute values keyed by definition id. Form mode shows disabled entries
 * only where the account holds a value; filter mode offers the enabled,
 * filterable definitions.
 */
export function attributeFields(
  set: AttributeFormSet,
  values: Record<string, unknown>,
  mode: AttributeFieldMode,
): FormField[] {
  const fields: FormField[] = []
  for (const group of [UNGROUPED, ...set.groups]) {
    for (const definition of set.definitions) {
      if ((definition.groupId ?? '') !== group.id) continue
      const active = group.enabled && definition.enabled
      const value = values[definition.id]
      const kept =
        mode === 'filter' ? active && !!definition.filterable : active || !isEmptyValue(value)
      if (kept) fields.push(toField(definition, group, set, value, mode))
    }
  }
  return fields
}

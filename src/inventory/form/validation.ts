import { fieldType, NO_CHOICE, type FormField, type FormValues, type PreviewPhase } from './types'
import { sameValue } from './values'

export const PHASE_REQUIRED_MESSAGE = '此步骤必填'
export const LENGTH_MESSAGE = '请输入符合长度要求的内容'
export const RANGE_MESSAGE = '请输入符合范围要求的数字'
export const requiredMessage = (label: string) => `请填写${label}`

/** Length in characters (code points), so that an emoji counts as one. */
export function charLength(text: string): number {
  return Array.from(text).length
}

/** Null, blank text, the no-choice marker or an empty list. */
export function isEmptyValue(value: unknown): boolean {
  if (value === null || value === undefined || value === NO_CHOICE) return true
  if (typeof value === 'string') return value.trim() === ''
  if (Array.isArray(value)) return value.length === 0
  return false
}

export function phaseRequires(field: FormField, phase: PreviewPhase | undefined): boolean {
  return (
    (phase === 'intake' && !!field.requiredOnIntake) ||
    (phase === 'listing' && !!field.requiredOnListing)
  )
}

function breaksLimits(field: FormField, value: unknown): string | undefined {
  if (typeof value === 'string' && fieldType(field) !== 'number') {
    const length = charLength(value)
    if (field.minLength != null && length < field.minLength) return LENGTH_MESSAGE
    if (field.maxLength != null && length > field.maxLength) return LENGTH_MESSAGE
    return undefined
  }
  if (typeof value === 'number') {
    if (field.min != null && value < field.min) return RANGE_MESSAGE
    if (field.max != null && value > field.max) return RANGE_MESSAGE
    if (field.integer && !Number.isInteger(value)) return RANGE_MESSAGE
  }
  return undefined
}

/**
 * The error of one field, or undefined when it is valid. `startValue` is the
 * value the form started with (the field's `initialValue` unless given).
 */
export function validateField(
  field: FormField,
  value: unknown,
  phase?: PreviewPhase,
  startValue: unknown = field.initialValue,
): string | undefined {
  if (field.disabled) return undefined
  const byPhase = phaseRequires(field, phase)
  if (isEmptyValue(value)) {
    if (byPhase) return PHASE_REQUIRED_MESSAGE
    if (field.required) return field.requiredMessage ?? requiredMessage(field.label)
    return undefined
  }
  // Old data that breaks a rule tightened later never blocks a save.
  if (startValue !== undefined && sameValue(value, startValue)) return undefined
  return breaksLimits(field, value)
}

export function validateFields(
  fields: readonly FormField[],
  values: FormValues,
  phase?: PreviewPhase,
  startValues: FormValues = {},
): Record<string, string> {
  const errors: Record<string, string> = {}
  for (const field of fields) {
    const start = startValues[field.name] ?? field.initialValue
    const error = validateField(field, values[field.name], phase, start)
    if (error) errors[field.name] = error
  }
  return errors
}

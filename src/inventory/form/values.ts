import { fieldType, NO_CHOICE, type FormField, type FormValues } from './types'

/** The value a field starts with. */
export function initialFieldValue(field: FormField, initial: FormValues = {}): unknown {
  const given = initial[field.name]
  if (given !== undefined) return given
  if (field.initialValue !== undefined) return field.initialValue
  if (field.optionalValue) return null
  switch (fieldType(field)) {
    case 'switch':
      return true
    case 'number':
      return 0
    case 'select':
      return NO_CHOICE
    default:
      return ''
  }
}

export function initialValues(fields: readonly FormField[], initial: FormValues = {}): FormValues {
  const values: FormValues = { ...initial }
  for (const field of fields) values[field.name] = initialFieldValue(field, initial)
  return values
}

const isNonNumber = (value: unknown) => typeof value === 'number' && Number.isNaN(value)

/** The value as submitted: empty markers become null (optional fields) or the empty text. */
export function normalizeValue(field: FormField, value: unknown): unknown {
  if (value === NO_CHOICE || value === '' || isNonNumber(value)) {
    return field.optionalValue ? null : ''
  }
  if (value === undefined && field.optionalValue) return null
  return value
}

/** The normalized values of every field that is not disabled. */
export function collectValues(fields: readonly FormField[], values: FormValues): FormValues {
  const collected: FormValues = {}
  for (const field of fields) {
    if (field.disabled) continue
    collected[field.name] = normalizeValue(field, values[field.name])
  }
  return collected
}

/**
 * After the field list changed: fields whose value is absent and whose initial
 * value is defined get that initial value. Answers the names that were reset.
 */
export function resetAbsentValues(
  fields: readonly FormField[],
  values: FormValues,
  initial: FormValues = {},
): string[] {
  const reset: string[] = []
  for (const field of fields) {
    if (values[field.name] !== undefined) continue
    const start = initialFieldValue(field, initial)
    if (start === undefined) continue
    values[field.name] = start
    reset.push(field.name)
  }
  return reset
}

/** A deep copy of form values (lists and plain objects copied, the rest shared). */
export function copyFormValues<T>(value: T): T {
  if (Array.isArray(value)) return value.map(copyFormValues) as T
  if (value && typeof value === 'object' && Object.getPrototypeOf(value) === Object.prototype) {
    const copy: Record<string, unknown> = {}
    for (const [key, item] of Object.entries(value)) copy[key] = copyFormValues(item)
    return copy as T
  }
  return value
}

/** Equality of form values by content. */
export function sameValue(a: unknown, b: unknown): boolean {
  if (a === b) return true
  if (Array.isArray(a) && Array.isArray(b)) {
    return a.length === b.length && a.every((item, index) => sameValue(item, b[index]))
  }
  if (a && b && typeof a === 'object' && typeof b === 'object') {
    const keysA = Object.keys(a)
    const keysB = Object.keys(b)
    return (
      keysA.length === keysB.length &&
      keysA.every((key) =>
        sameValue((a as Record<string, unknown>)[key], (b as Record<string, unknown>)[key]),
      )
    )
  }
  return false
}

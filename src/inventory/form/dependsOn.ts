import type { FormField, FormFieldOption, FormValues } from './types'

/** The options offered now: with `dependsOn`, only those scoped to that field's value. */
export function offeredOptions(field: FormField, values: FormValues): FormFieldOption[] {
  const options = field.options ?? []
  if (!field.dependsOn) return options
  const scope = values[field.dependsOn]
  return options.filter((option) => option.scope === scope)
}

/** One choice of a select, combobox or segmented switch. */
export interface ChoiceOption<V extends string | number = string | number> {
  label: string
  value: V
  disabled?: boolean
}

/** The options whose label contains the query, ignoring case and outer spaces. */
export function filterOptions<O extends { label: string }>(
  options: readonly O[],
  query: string,
): O[] {
  const text = query.trim().toLowerCase()
  return text ? options.filter((option) => option.label.toLowerCase().includes(text)) : [...options]
}

/** The labels of the chosen values, in the order of the options. */
export function chosenLabels<V extends string | number>(
  options: readonly ChoiceOption<V>[],
  chosen: readonly V[],
): string[] {
  return options.filter((option) => chosen.includes(option.value)).map((option) => option.label)
}

import { filterOptions } from '@/ui/options'

/** Above this many options a chip group offers a search box. */
export const CHIP_SEARCH_FROM = 20
/** Without search text a chip group shows this many options until expanded. */
export const CHIP_COLLAPSED_COUNT = 21

export interface ChipView<O> {
  searchable: boolean
  shown: O[]
  /** Options hidden by collapsing (0 when nothing is collapsed). */
  hiddenCount: number
}

/** Which options a chip group shows for the search text and expansion state. */
export function chipView<O extends { label: string; value: unknown }>(
  options: readonly O[],
  chosen: readonly unknown[],
  query: string,
  expanded: boolean,
): ChipView<O> {
  const searchable = options.length > CHIP_SEARCH_FROM
  const text = searchable ? query.trim() : ''
  if (text) return { searchable, shown: filterOptions(options, text), hiddenCount: 0 }
  if (options.length <= CHIP_COLLAPSED_COUNT) {
    return { searchable, shown: [...options], hiddenCount: 0 }
  }
  const hiddenCount = options.length - CHIP_COLLAPSED_COUNT
  if (expanded) return { searchable, shown: [...options], hiddenCount }
  const shown = options.filter(
    (option, index) => index < CHIP_COLLAPSED_COUNT || chosen.includes(option.value),
  )
  return { searchable, shown, hiddenCount }
}

/** The value after clicking a chip. */
export function chipClick(
  current: unknown,
  clicked: unknown,
  multiple: boolean,
  emptyValue: unknown,
): unknown {
  if (!multiple) return current === clicked ? emptyValue : clicked
  const list: unknown[] = Array.isArray(current) ? current : []
  const next = list.includes(clicked) ? list.filter((item) => item !== clicked) : [...list, clicked]
  return next.length === 0 && emptyValue === null ? null : next
}

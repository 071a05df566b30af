import { valueText } from '@/ui/valueText'
/** Level lists inside `BusinessForm` hold at most this many entries. */
export const FORM_LEVEL_LIMIT = 100
/** Inventory filters offer a level list up to this many entries. */
export const FILTER_LEVEL_LIMIT = 20

export interface LevelSource {
  type?: string
  integer?: boolean | null
  min?: number | null
  max?: number | null
}

/**
 * The levels min..max of a whole-number field with at most `limit` entries,
 * or null when the field is not offered as a level list.
 */
export function levelValues(field: LevelSource, limit: number): number[] | null {
  if (field.type !== 'number' || !field.integer) return null
  if (field.max == null || !Number.isFinite(field.max)) return null
  const min = Math.ceil(field.min ?? 0)
  const max = Math.floor(field.max)
  if (max < min || max - min + 1 > limit) return null
  return Array.from({ length: max - min + 1 }, (_, index) => min + index)
}

export const levelLabel = (level: unknown) => `Lv.${valueText(level)}`

/**
 * A loosely typed value as text: nothing for null and undefined, strings as they are,
 * numbers and booleans written out, anything else as JSON.
 */
export function valueText(value: unknown): string {
  if (value === null || value === undefined) return ''
  if (typeof value === 'string') return value
  if (typeof value === 'number' || typeof value === 'boolean' || typeof value === 'bigint')
    return String(value)
  return JSON.stringify(value) ?? ''
}

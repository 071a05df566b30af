/** What every empty cell, date or field shows. */
export const EMPTY_TEXT = '—'

export function isEmptyValue(value: unknown): boolean {
  return (
    value === null ||
    value === undefined ||
    value === '' ||
    (Array.isArray(value) && value.length === 0)
  )
}

/** The plain text of a cell: the value as text, "—" when absent or empty (0 stays "0"). */
export function tableText(value: unknown): string {
  if (isEmptyValue(value)) return EMPTY_TEXT
  if (Array.isArray(value)) return value.map((element) => tableText(element)).join('、')
  return String(value)
}

const DATE_FORMAT = new Intl.DateTimeFormat('zh-CN', {
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
})
const DATE_TIME_FORMAT = new Intl.DateTimeFormat('zh-CN', {
  year: 'numeric',
  month: '2-digit',
  day: '2-digit',
  hour: '2-digit',
  minute: '2-digit',
  second: '2-digit',
  hourCycle: 'h23',
})

/**
 * A date (or date and time) in the Chinese locale with a 24-hour clock; "—" when
 * the value is absent or not a date.
 */
export function readableDate(value: unknown, withTime = true): string {
  if (isEmptyValue(value)) return EMPTY_TEXT
  const date =
    value instanceof Date ? value : new Date(typeof value === 'number' ? value : String(value))
  if (Number.isNaN(date.getTime())) return EMPTY_TEXT
  return (withTime ? DATE_TIME_FORMAT : DATE_FORMAT).format(date)
}

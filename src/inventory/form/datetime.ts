const pad = (value: number, width = 2) => String(Math.abs(value)).padStart(width, '0')

/** The local offset of a moment as "+08:00". */
function offsetText(date: Date): string {
  const minutes = -date.getTimezoneOffset()
  const sign = minutes >= 0 ? '+' : '-'
  return `${sign}${pad(Math.trunc(minutes / 60))}:${pad(minutes % 60)}`
}

const LOCAL_INPUT = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?/

/**
 * The stored form of a date-time input's value: local date and time with
 * seconds and the local offset, e.g. 2026-11-25T14:30:00+08:00. Null when empty
 * or unreadable.
 */
export function dateTimeValue(inputValue: string): string | null {
  const match = LOCAL_INPUT.exec(inputValue)
  if (!match) return null
  const [, year, month, day, hour, minute, second = '00'] = match
  const date = new Date(+year, +month - 1, +day, +hour, +minute, +second)
  if (Number.isNaN(date.getTime())) return null
  return `${year}-${month}-${day}T${hour}:${minute}:${second}${offsetText(date)}`
}

/** The value a date-time input shows for a stored value (in local time). */
export function dateTimeInputValue(value: unknown): string {
  if (typeof value !== 'string' || !value) return ''
  const date = new Date(value)
  if (Number.isNaN(date.getTime())) return ''
  return (
    `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}` +
    `T${pad(date.getHours())}:${pad(date.getMinutes())}:${pad(date.getSeconds())}`
  )
}

import { CalendarDate, parseDate } from '@internationalized/date'

const DATE_TEXT = /^\d{4}-\d{2}-\d{2}$/

/** A calendar-date text (2024-03-09) as a calendar date, or nothing when it is not one. */
export function readDateText(value: unknown): CalendarDate | undefined {
  if (typeof value !== 'string' || !DATE_TEXT.test(value)) return undefined
  try {
    return parseDate(value)
  } catch {
    return undefined
  }
}

/** The longest allowed span in days from `start` for a limit of `months` months. */
export function maximumDays(start: CalendarDate, months: number): number {
  return start.add({ months }).compare(start)
}

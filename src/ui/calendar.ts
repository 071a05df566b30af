/** Calendars speak Chinese and start their weeks on Monday. */
export const CALENDAR_LOCALE = 'zh-CN'
export const WEEK_STARTS_ON = 1

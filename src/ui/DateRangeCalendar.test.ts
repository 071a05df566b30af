import { afterEach, describe, expect, it } from 'vitest'
import { cleanup, render } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { CalendarDate } from '@internationalized/date'
import type { DateRange } from 'reka-ui'
import { defineComponent, h, shallowRef } from 'vue'
import DateRangeCalendar from './DateRangeCalendar.vue'

afterEach(cleanup)

/** March 2026: the 1st is a Sunday. */
function march() {
  const range = shallowRef<DateRange>({
    start: new CalendarDate(2026, 3, 5),
    end: new CalendarDate(2026, 3, 6),
  })
  const view = render(
    defineComponent(
      () => () =>
        h(DateRangeCalendar, {
          modelValue: range.value,
          numberOfMonths: 1,
          'onUpdate:modelValue': (next: DateRange) => (range.value = next),
        }),
    ),
  )
  const day = (text: string) => view.container.querySelector(`[data-value="${text}"]`) as Element
  return { range, view, day }
}

describe('date range calendar', () => {
  it('names the days in Chinese and starts each week on Monday', () => {
    const { view } = march()
    const heads = [...view.container.querySelectorAll('th')].map((th) => th.textContent?.trim())
    expect(heads).toEqual(['一', '二', '三', '四', '五', '六', '日'])
    const firstRow = view.container.querySelector('tbody tr')!
    const firstDays = [...firstRow.querySelectorAll('[data-value]')].map((d) =>
      d.getAttribute('data-value'),
    )
    expect(firstDays[0]).toBe('2026-02-23')
    expect(firstDays.at(-1)).toBe('2026-03-01')
    expect(view.container.textContent).toContain('2026年3月')
  })

  it.each([
    [['2026-03-10', '2026-03-15'], '2026-03-10', '2026-03-15'],
    [['2026-03-15', '2026-03-10'], '2026-03-10', '2026-03-15'],
    [['2026-03-12', '2026-03-12'], '2026-03-12', '2026-03-12'],
  ])('clicking %j gives %s ~ %s', async (clicks, start, end) => {
    const user = userEvent.setup()
    const { range, day } = march()
    for (const text of clicks) await user.click(day(text))
    expect(range.value.start?.toString()).toBe(start)
    expect(range.value.end?.toString()).toBe(end)
  })
})

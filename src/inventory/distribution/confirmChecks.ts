import type {
  DistributeAnswer,
  DistributionCheck,
  DistributionStore,
  RelistMode,
} from '@/inventory/accounts/types'
import { checkItem, defaultRelistMode, hasBlockingProblems, shortTime } from './storeRows'

const MINUTE = 60_000
const DAY = 24 * 60 * MINUTE
/** The latest a push can be scheduled, from now. */
export const SCHEDULE_MAX_DAYS = 7

/** The schedule lead as the user reads it: "{h} 小时" for whole hours, else "{m} 分钟". */
export function leadText(minutes: number): string {
  return minutes % 60 === 0 ? `${minutes / 60} 小时` : `${minutes} 分钟`
}

const pad = (value: number) => String(value).padStart(2, '0')

/** A moment as a date-time input's value (local "YYYY-MM-DDTHH:mm"). */
export function localInputValue(at: number): string {
  const date = new Date(at)
  return (
    `${date.getFullYear()}-${pad(date.getMonth() + 1)}-${pad(date.getDate())}` +
    `T${pad(date.getHours())}:${pad(date.getMinutes())}`
  )
}

/** The moment a date-time input's value stands for; NaN when it cannot be read. */
export function readLocalInput(text: string): number {
  const match = /^(\d{4})-(\d{2})-(\d{2})T(\d{2}):(\d{2})(?::(\d{2}))?$/.exec(text.trim())
  if (!match) return NaN
  const [year, month, day, hour, minute, second] = match.slice(1).map((part) => Number(part ?? 0))
  return new Date(year, month - 1, day, hour, minute, second).getTime()
}

/** The earliest and the latest time the schedule input offers. */
export function scheduleBounds(leadMinutes: number, now: number): { min: number; max: number } {
  return { min: now + leadMinutes * MINUTE, max: now + SCHEDULE_MAX_DAYS * DAY }
}

/**
 * Why a scheduled time is refused, or null. One minute of tolerance under the lead, so a
 * time picked at the earliest moment is still accepted a little later.
 */
export function scheduleError(text: string, leadMinutes: number, now: number): string | null {
  const at = readLocalInput(text)
  if (Number.isNaN(at)) return '请选择预约时间'
  if (at < now + (leadMinutes - 1) * MINUTE) return `预约时间最早为 ${leadText(leadMinutes)}后`
  if (at > now + SCHEDULE_MAX_DAYS * DAY) return `预约时间最晚为 ${SCHEDULE_MAX_DAYS} 天内`
  return null
}

/** What the user chose in the push confirmation. */
export interface ListChoice {
  selected: readonly string[]
  /** null for an immediate push, else the date-time input's text. */
  scheduledAt: string | null
  relistModes: Readonly<Record<string, RelistMode>>
}

/** Why the push cannot be sent as chosen, or null. */
export function listChoiceError(
  choice: ListChoice,
  check: DistributionCheck | null,
  leadMinutes: number,
  now: number,
): string | null {
  if (choice.selected.length === 0) return '请至少选择一个店铺'
  if (hasBlockingProblems(check, choice.selected)) {
    return '资料不全，请先补齐或取消勾选资料不全的店铺'
  }
  if (choice.scheduledAt !== null) return scheduleError(choice.scheduledAt, leadMinutes, now)
  return null
}

/** Every ticked store's push mode: the user's choice, else the check's default. */
export function relistModesFor(
  choice: ListChoice,
  check: DistributionCheck | null,
): Record<string, RelistMode> {
  return Object.fromEntries(
    choice.selected.map((id) => [
      id,
      choice.relistModes[id] ?? defaultRelistMode(checkItem(check, id)),
    ]),
  )
}

/** The ticked stores in list order (the selection may hold stores no longer offered). */
export function chosenStoreIds(
  stores: readonly DistributionStore[],
  selected: readonly string[],
): string[] {
  return stores.filter((store) => selected.includes(store.id)).map((store) => store.id)
}

/** How a finished distribution is reported. */
export type DistributionOutcome =
  | { kind: 'failures'; title: string; lines: string[] }
  | { kind: 'tasks'; text: string }
  | { kind: 'done'; text: string }

export function distributionOutcome(
  answer: DistributeAnswer,
  label: string,
  scheduledAt: number | null,
  now: number,
): DistributionOutcome {
  const failures = answer.failures ?? []
  const task = answer.tasks?.[0]
  if (failures.length > 0) {
    const partial = failures.filter((failure) => failure.partial).length
    const whole = failures.length - partial
    const title = [
      whole > 0 ? `${whole} 个账号未处理` : '',
      partial > 0 ? `${partial} 个账号部分店铺未上架` : '',
    ]
      .filter(Boolean)
      .join('，')
    const lines = failures.map((failure) => `${failure.number || '—'}：${failure.reason}`)
    if (task) lines.unshift(`已生成任务，共 ${task.total} 条明细`)
    return { kind: 'failures', title, lines }
  }
  if (task) {
    const text =
      scheduledAt === null
        ? `已生成${label}任务，共 ${task.total} 条明细`
        : `已预约 ${shortTime(new Date(scheduledAt).toISOString(), now)} 上架，共 ${task.total} 条明细`
    return { kind: 'tasks', text }
  }
  return { kind: 'done', text: `${label}完成` }
}

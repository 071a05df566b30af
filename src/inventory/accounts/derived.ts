import { onBeforeUnmount, onMounted, ref, type Ref } from 'vue'
import type { GameAccount, Money } from './types'

const DAY_MS = 24 * 60 * 60 * 1000

/** How often day counts and countdowns of a shown list are brought up to date. */
export const CLOCK_TICK_MS = 30_000

/** A ref of the current time that ticks every 30 seconds while the calling component is mounted. */
export function useNowClock(): Ref<number> {
  const now = ref(Date.now())
  let timer: ReturnType<typeof setInterval> | undefined
  onMounted(() => {
    now.value = Date.now()
    timer = setInterval(() => (now.value = Date.now()), CLOCK_TICK_MS)
  })
  onBeforeUnmount(() => clearInterval(timer))
  return now
}

function isBlank(value: unknown): boolean {
  return value === null || value === undefined || (typeof value === 'string' && value.trim() === '')
}

/** Whole days since a timestamp (rounded down, never below 0); null when the time is missing or unreadable. */
export function wholeDaysSince(timestamp: string | null | undefined, now: number): number | null {
  if (isBlank(timestamp)) return null
  const time = Date.parse(timestamp as string)
  if (Number.isNaN(time)) return null
  return Math.max(0, Math.floor((now - time) / DAY_MS))
}

/** "库龄（天）": days since the real intake, else since the account was stocked. */
export function stockAge(account: GameAccount, now: number): number | null {
  return wholeDaysSince(isBlank(account.acquiredAt) ? account.stockedAt : account.acquiredAt, now)
}

/** "在架天数": days since the last listing, only while the account is listed. */
export function daysOnShelf(account: GameAccount, now: number): number | null {
  return account.status === '已上架' ? wholeDaysSince(account.listedAt, now) : null
}

/** A money text as a number; null when absent or not a finite number. */
export function moneyValue(text: Money | null | undefined): number | null {
  if (isBlank(text)) return null
  const value = Number(String(text).trim())
  return Number.isFinite(value) ? value : null
}

/** A derived amount printed the way the service prints money: two decimals, "-" when negative. */
export function formatMoney(value: number): Money {
  const text = value.toFixed(2)
  // -0.001 rounds to "-0.00", which is no loss.
  return /^-0\.00$/.test(text) ? '0.00' : text
}

/** Whether a money text is a negative amount (screens test the leading "-"). */
export function isNegativeMoney(text: Money | null | undefined): boolean {
  return typeof text === 'string' && text.trim().startsWith('-')
}

/** "预估毛利": asking price minus cost, for users who may see the cost and when both are given. */
export function expectedProfit(account: GameAccount, showCost: boolean): Money | null {
  if (!showCost) return null
  const selling = moneyValue(account.sellingPrice)
  const cost = moneyValue(account.costPrice)
  if (selling === null || cost === null) return null
  return formatMoney(selling - cost)
}

/** Margin in whole percent: (selling − cost) ÷ selling × 100, halves upwards. */
export function marginPercent(account: GameAccount, showCost: boolean): number | null {
  if (!showCost) return null
  const selling = moneyValue(account.sellingPrice)
  const cost = moneyValue(account.costPrice)
  if (selling === null || cost === null || selling <= 0) return null
  // Rounded at a fixed precision first so that 12.5 computed as 12.4999… still rounds up.
  const exact = Number((((selling - cost) / selling) * 100).toFixed(9))
  return Math.floor(exact + 0.5)
}

export type MarginBand = 'good' | 'middling' | 'poor'

export function marginBand(margin: number): MarginBand {
  if (margin >= 30) return 'good'
  if (margin >= 10) return 'middling'
  return 'poor'
}

/** The margin bar's fill: the margin clamped to 0..100. */
export function marginBarWidth(margin: number): number {
  return Math.min(100, Math.max(0, margin))
}

export const MARGIN_EXPLANATION = [
  '毛利率 =（报价 − 回收价）÷ 报价，四舍五入取整',
  '≥30% 绿 · 10%～30% 黄 · <10% 红',
] as const

/** "回收多结": what was paid beyond the payable amount of an over-settled recovery order. */
export function recoveryOverpaid(account: GameAccount): Money | null {
  if (account.recoverySettleStatus !== '超额结算') return null
  const paid = moneyValue(account.recoveryOrder?.paidAmount)
  const payable = moneyValue(account.recoveryOrder?.payableAmount)
  if (paid === null || payable === null) return null
  return formatMoney(paid - payable)
}

const ON_SALE_STATES = new Set(['上架中', '交易中'])

/** Stores on sale of a listed account, when not all of its stores are: for example 1 of 3. */
export function storesOnSale(account: GameAccount): { onSale: number; total: number } | null {
  if (account.status !== '已上架') return null
  const states = account.channelStates ?? []
  const onSale = states.filter((entry) => ON_SALE_STATES.has(entry.state ?? '')).length
  return onSale < states.length ? { onSale, total: states.length } : null
}

/** The reason of an unhealthy account. */
export function healthReason(account: GameAccount): string {
  if (account.accountStatus === '问题号') return account.problemReason ?? ''
  if (account.accountStatus === '作废号') return account.voidReason ?? ''
  return ''
}

/** "剩 {days} 天 · {MM-DD} 到期", "无CD" or "—". */
export function rebindCooldownText(account: GameAccount): string {
  const days = account.rebindCooldownDays ?? 0
  if (days > 0) {
    const until = /^\d{4}-(\d{2})-(\d{2})/.exec(account.rebindCooldownUntil ?? '')
    const monthDay = until ? `${until[1]}-${until[2]}` : '—'
    return `剩 ${days} 天 · ${monthDay} 到期`
  }
  if (!isBlank(account.rebindAt)) return '无CD'
  return '—'
}

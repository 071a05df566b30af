import type { BatchItemResult } from '@/inventory/accounts/types'

/** One account a batch change could not apply to. */
export interface BatchFailure {
  id: string
  /** The account's number: from the answer, else from the row, else its id. */
  number: string
  reason: string
}

/** What a batch change did, as the result view of a batch dialog shows it. */
export interface BatchOutcome {
  ok: number
  failures: BatchFailure[]
}

export function batchOutcome(
  items: readonly BatchItemResult[],
  rows: readonly { id: string; number?: string }[],
): BatchOutcome {
  const numbers = new Map(rows.map((row) => [row.id, row.number]))
  return {
    ok: items.filter((item) => item.success).length,
    failures: items
      .filter((item) => !item.success)
      .map((item) => ({
        id: item.id,
        number: item.number || numbers.get(item.id) || item.id,
        reason: item.reason || '修改失败',
      })),
  }
}

/** "成功 {ok} 个", followed by "，失败 {bad} 个" when some failed. */
export function outcomeText(outcome: BatchOutcome): string {
  const bad = outcome.failures.length
  return `成功 ${outcome.ok} 个${bad > 0 ? `，失败 ${bad} 个` : ''}`
}

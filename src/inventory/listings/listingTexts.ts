import { EMPTY_TEXT, readableDate } from '@/frame/list'
import type { SaleRecord, StoreListing } from '@/inventory/accounts/types'
import { isWithdrawn } from './listingRules'

const has = (value: unknown): boolean => value !== null && value !== undefined && value !== ''

/** The facts of a listing card: prices, product and its times. */
export function cardFacts(listing: StoreListing): string[] {
  const facts = [`报价 ${listing.listingPrice || EMPTY_TEXT}`]
  if (has(listing.platformPrice)) facts.push(`平台售价 ${listing.platformPrice}`)
  facts.push(`商品编号 ${listing.externalId || EMPTY_TEXT}`)
  if (listing.externalCode) facts.push(`编码 ${listing.externalCode}`)
  const times: [string, string | undefined][] = [
    ['推送', listing.submittedAt],
    ['上架', listing.listedAt],
    ['翻新', listing.renovatedAt],
    ['同步', listing.lastSyncAt],
  ]
  for (const [label, at] of times) if (at) facts.push(`${label} ${readableDate(at)}`)
  if (listing.withdrawnAt)
    facts.push(
      `撤下 ${readableDate(listing.withdrawnAt)}${listing.withdrawReason ? ` · ${listing.withdrawReason}` : ''}`,
    )
  return facts
}

export interface SaleFacts {
  /** "出售价 ¥…" or "平台标价 ¥…" when the price is only the platform's list price. */
  price: string
  /** The badge "出售价待确认" goes with a list price. */
  unconfirmed: boolean
  /** The rest of the first line: order, installment, when the sale began. */
  details: string
  lines: string[]
}

const yuan = (value: string | null | undefined) => `¥${value ?? EMPTY_TEXT}`

/** The sale through a listing, line by line. */
export function saleFacts(sale: SaleRecord): SaleFacts {
  const unconfirmed = sale.priceStatus === '待确认'
  const details: string[] = []
  if (sale.orderNo) details.push(`订单号 ${sale.orderNo}`)
  details.push(sale.installment ? '分期' : '不分期')
  if (sale.soldAt) details.push(`转为售中 ${readableDate(sale.soldAt)}`)

  const lines: string[] = []
  const fees: string[] = []
  if (has(sale.platformFee)) fees.push(`平台佣金 ${yuan(sale.platformFee)}`)
  if (has(sale.consignmentFee)) fees.push(`代售费 ${yuan(sale.consignmentFee)}`)
  if (sale.insured) {
    const fee = has(sale.insuranceFee) ? ` ${yuan(sale.insuranceFee)}` : ''
    const payer = sale.insurancePayer ? `${sale.insurancePayer}承担` : '承担方待确认'
    fees.push(`包赔${fee} ${payer}`)
  }
  if (fees.length) lines.push(`交易费用：${fees.join(' · ')}`)
  if (sale.orderNotes) lines.push(`订单备注：${sale.orderNotes}`)
  if (sale.completedAt) lines.push(`成交时间：${readableDate(sale.completedAt)}`)
  for (const refund of sale.refunds ?? []) {
    let line = `${refund.returned ? '退款退号' : '退款'} ${yuan(refund.amount)}`
    if (refund.reason) line += ` · ${refund.reason}`
    if (refund.refundedAt) line += ` · ${readableDate(refund.refundedAt)}`
    lines.push(line)
  }
  if (sale.canceledAt)
    lines.push(
      `取消出售：${readableDate(sale.canceledAt)}${sale.cancelReason ? ` · ${sale.cancelReason}` : ''}`,
    )
  return {
    price: `${unconfirmed ? '平台标价' : '出售价'} ${yuan(sale.salePrice)}`,
    unconfirmed,
    details: details.join(' · '),
    lines,
  }
}

export interface ProblemLine {
  text: string
  error: boolean
}

/** Errors and platform messages of a listing, shown before and after its last failure. */
export function problemLines(listing: StoreListing): {
  before: ProblemLine[]
  after: ProblemLine[]
} {
  const withdrawn = isWithdrawn(listing)
  const before: ProblemLine[] = []
  const after: ProblemLine[] = []
  if (listing.pushError) before.push({ text: `同步到平台失败：${listing.pushError}`, error: true })
  if (listing.rejectReason) before.push({ text: `拒绝原因：${listing.rejectReason}`, error: true })
  if (withdrawn && listing.relistError)
    before.push({ text: `重新上架失败：${listing.relistError}`, error: true })
  if (!withdrawn) {
    if (listing.platformMessage && !listing.syncError)
      after.push({ text: listing.platformMessage, error: false })
    if (listing.syncError) after.push({ text: listing.syncError, error: true })
    if (listing.delistError) {
      const at = listing.delistFailedAt ? ` · ${readableDate(listing.delistFailedAt)}` : ''
      after.push({ text: `自动下架失败：${listing.delistError}${at}`, error: true })
    }
  }
  return { before, after }
}

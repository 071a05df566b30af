import { EMPTY_TEXT, tableText, type Tone } from '@/frame/list'
import type { GameAccount, ListingAuth, SaleRecord, StoreListing } from '@/inventory/accounts/types'

/** A distribution operation the store section offers as a button. */
export interface ListingOperation {
  key: string
  label: string
  primary?: boolean
}

/** Platform codes with their own publishing steps. */
export const PANGXIE = 'pangxie'
export const PANZHI = 'panzhi'

export const QR_WAITING = '待扫码'
export const AUTH_RUNNING = '授权中'
export const AUTH_SUCCEEDED = '授权成功'
/** Ends of an authorization that need a person. */
export const AUTH_FAILURES: readonly string[] = ['授权失败', '需人工处理']
/** States an authorization settles in; reaching one of them changes the listing. */
export const AUTH_SETTLED: readonly string[] = [AUTH_SUCCEEDED, ...AUTH_FAILURES]

/** 盼之 publishing steps the seller has to take on the platform's own pages. */
export const PANZHI_SELLER_STEPS: readonly string[] = ['重新发布', '重新提交账号密码', '人工处理']
/** A success this young is trusted even when the platform synced after it. */
export const AUTH_FRESH_MS = 10 * 60_000

/** How often a running authorization is asked about: 盼之 answers faster. */
export const statusPollMs = (channelId: string): number => (channelId === PANZHI ? 3000 : 5000)

const WATCH_TIMED_OUT = '查询超时'
const WATCH_RUNNING = '查询中'

const ERROR_STATES = ['推送失败', '审核被拒', '已删除', '重新上架失败']
const GOOD_STATES = ['上架中', '审核通过', '交易中', '已出售']

function time(value: string | null | undefined): number {
  if (!value) return Number.NaN
  return new Date(value).getTime()
}

/** The platform's name: the part before the middle dot of "platform·store". */
export function platformName(listing: Pick<StoreListing, 'channelName' | 'channelId'>): string {
  const name = listing.channelName ?? ''
  const dot = name.indexOf('·')
  return (dot >= 0 ? name.slice(0, dot) : name).trim() || listing.channelId
}

export const isWithdrawn = (listing: StoreListing): boolean => !!listing.withdrawnAt
export const hasProduct = (listing: StoreListing): boolean =>
  !!(listing.externalId || listing.externalCode)

/** Whole seconds the QR code still holds; 0 unless a code waits to be scanned. */
export function qrSecondsLeft(auth: ListingAuth | null | undefined, now: number): number {
  if (auth?.status !== QR_WAITING) return 0
  const expires = time(auth.qrExpiresAt)
  if (Number.isNaN(expires)) return 0
  return Math.max(0, Math.ceil((expires - now) / 1000))
}

export function qrExpired(auth: ListingAuth | null | undefined, now: number): boolean {
  return auth?.status === QR_WAITING && qrSecondsLeft(auth, now) === 0
}

/** Seconds as minutes and two-digit seconds ("4:05"). */
export function clockText(seconds: number): string {
  const whole = Math.max(0, Math.floor(seconds))
  return `${Math.floor(whole / 60)}:${String(whole % 60).padStart(2, '0')}`
}

export function authActive(auth: ListingAuth | null | undefined): boolean {
  return auth?.status === QR_WAITING || auth?.status === AUTH_RUNNING
}

const authSucceeded = (auth: ListingAuth | null | undefined) => auth?.status === AUTH_SUCCEEDED

/** 螃蟹's official-screenshot publishing: the game login by QR code publishes the product. */
export function isPublishAuth(listing: StoreListing): boolean {
  return (
    listing.channelId === PANGXIE &&
    !hasProduct(listing) &&
    !isWithdrawn(listing) &&
    listing.auth?.kind === 'publish'
  )
}

/** Whether the listing waits on a platform authorization at all. */
export function inAuthStage(listing: StoreListing): boolean {
  if (isPublishAuth(listing)) return true
  if (!hasProduct(listing) || isWithdrawn(listing)) return false
  if (listing.channelId === PANZHI)
    return listing.syncStatus === '待发布' && listing.publishStep !== '平台处理中'
  if (listing.channelId === PANGXIE) return listing.syncStatus === '待审核'
  return false
}

/** Whether the user has to scan (again) now. */
export function authNeeded(listing: StoreListing, now: number): boolean {
  if (!inAuthStage(listing)) return false
  const auth = listing.auth
  if (isPublishAuth(listing)) return authActive(auth)
  if (listing.channelId === PANZHI)
    return listing.publishStep === '授权上号' && !authSucceeded(auth)
  if (typeof listing.platformCanAuth === 'boolean') {
    if (!listing.platformCanAuth) return false
    if (!authSucceeded(auth)) return true
    const success = time(auth?.updatedAt)
    const synced = time(listing.lastSyncAt)
    const syncedSince = !Number.isNaN(synced) && !(synced <= success)
    return syncedSince && !(now - success < AUTH_FRESH_MS)
  }
  return !authSucceeded(auth)
}

export const authButtonText = (listing: StoreListing): string =>
  isPublishAuth(listing) ? '去扫码' : '去授权'

/** The 盼之 step the seller has to take first on the platform's pages; '' when none. */
export function pendingPanzhiStep(listing: StoreListing): string {
  if (listing.channelId !== PANZHI || !listing.externalId || isWithdrawn(listing)) return ''
  if (listing.syncStatus !== '待发布') return ''
  const step = listing.publishStep ?? ''
  return PANZHI_SELLER_STEPS.includes(step) ? step : ''
}

/** The 盼之 seller goods page of a product; '' without a configured address or product. */
export function panzhiSellerPage(
  baseAddress: string | undefined,
  goodsNo: string | undefined,
): string {
  if (!baseAddress || !goodsNo) return ''
  let origin: string
  try {
    origin = new URL(baseAddress).origin
  } catch {
    return ''
  }
  if (!/^https?:/.test(origin)) return ''
  return `${origin}/account/sellerDetails?goodsNo=${encodeURIComponent(goodsNo)}`
}

export const publishCheckTimedOut = (listing: StoreListing): boolean =>
  !isWithdrawn(listing) && listing.publishWatch?.status === WATCH_TIMED_OUT

/** The notice after asking the platform again about a publish. */
export function recheckNotice(answer: StoreListing): { tone: 'info' | 'warning'; text: string } {
  const status = answer.publishWatch?.status
  if (status === WATCH_RUNNING) return { tone: 'info', text: '平台仍在处理中，已重新开始自动查询' }
  if (status === WATCH_TIMED_OUT) return { tone: 'warning', text: '平台仍在处理中，请稍后再查' }
  return {
    tone: 'info',
    text: `平台状态：${answer.publishStep || answer.syncStatus || EMPTY_TEXT}`,
  }
}

/** "待平台审核": pushed and waiting for the platform's review. */
export const awaitingReview = (listing: StoreListing | null | undefined): boolean =>
  !!listing && !isWithdrawn(listing) && !listing.publishStep && listing.syncStatus === '待审核'

/** A listing that stays on sale although the account was sold through another store. */
export function pendingTakeDown(
  account: Pick<GameAccount, 'status' | 'saleListingId'>,
  listing: StoreListing,
): boolean {
  return (
    account.status === '出售中' &&
    listing.id !== account.saleListingId &&
    !isWithdrawn(listing) &&
    listing.reviewResult !== '审核被拒'
  )
}

export interface Badge {
  text: string
  tone: Tone
}

function stateTone(text: string): Tone {
  if (ERROR_STATES.includes(text)) return 'danger'
  if (GOOD_STATES.includes(text)) return 'success'
  return 'neutral'
}

/** The state badge of a listing card. */
export function stateBadge(listing: StoreListing): Badge {
  let text: string
  if (isWithdrawn(listing)) text = listing.relistError ? '重新上架失败' : '已撤下'
  else text = listing.syncStatus || listing.reviewResult || EMPTY_TEXT
  return { text, tone: stateTone(text) }
}

export function saleBadge(sale: SaleRecord): Badge {
  if (sale.canceledAt) return { text: '已取消出售', tone: 'neutral' }
  if (sale.completedAt) return { text: '已售出', tone: 'success' }
  return { text: '出售中', tone: 'info' }
}

/** Every badge of a listing card, the state first. */
export function cardBadges(listing: StoreListing, pending: boolean): Badge[] {
  const badges = [stateBadge(listing)]
  if (listing.sale) badges.push(saleBadge(listing.sale))
  if (listing.sale?.returnedAt) badges.push({ text: '已退回', tone: 'warning' })
  if (pending) badges.push({ text: '待下架', tone: 'warning' })
  return badges
}

/** The authorization line under a card; null outside an authorization stage. */
export function authLine(
  listing: StoreListing,
  now: number,
): { text: string; error: boolean } | null {
  const auth = listing.auth
  if (!inAuthStage(listing) || !auth?.status) return null
  let text = `扫码授权：${auth.status}`
  const seconds = qrSecondsLeft(auth, now)
  if (seconds > 0) text += ` · 二维码剩余 ${clockText(seconds)}`
  if (auth.message) text += ` · ${auth.message}`
  return { text, error: AUTH_FAILURES.includes(auth.status) }
}

/** Listings newest first. */
export function newestFirst(listings: readonly StoreListing[]): StoreListing[] {
  const stamp = (listing: StoreListing) => time(listing.createdAt) || 0
  return [...listings].sort((a, b) => stamp(b) - stamp(a))
}

export interface ProductRow {
  key: string
  platform: string
  state: string
  listingPrice: string
  platformPrice: string
  views: string
  favorites: string
  product: string
}

/** "各店铺数据": the newest approved listing per store (or per platform without store). */
export function productRows(listings: readonly StoreListing[]): ProductRow[] {
  const chosen = new Map<string, StoreListing>()
  for (const listing of newestFirst(listings)) {
    if (listing.reviewResult !== '审核通过') continue
    const key = listing.storeId ? `store:${listing.storeId}` : `platform:${listing.channelId}`
    if (!chosen.has(key)) chosen.set(key, listing)
  }
  return [...chosen.entries()]
    .map(([key, listing]) => ({
      key,
      platform: platformName(listing),
      state: isWithdrawn(listing) ? '已撤下' : listing.syncStatus || '审核通过',
      listingPrice: tableText(listing.listingPrice),
      platformPrice: tableText(listing.platformPrice),
      views: tableText(listing.platformViews),
      favorites: tableText(listing.platformFavorites),
      product: tableText(listing.externalCode || listing.externalId),
    }))
    .sort((a, b) => a.platform.localeCompare(b.platform, 'zh-CN'))
}

/** Sales of the account that were not cancelled. */
export const liveSales = (listings: readonly StoreListing[]): number =>
  listings.filter((listing) => listing.sale && !listing.sale.canceledAt).length

export const isWebAddress = (value: string | undefined): boolean =>
  !!value && /^https?:\/\//i.test(value)

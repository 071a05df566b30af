/** Money as the service writes it: decimal text in yuan with two decimals ("100.00", "-5.00"). */
export type Money = string

export const SALE_STATUSES = ['待上架', '已上架', '出售中', '已售出', '售后中'] as const
export type SaleStatus = (typeof SALE_STATUSES)[number]

export const HEALTH_STATUSES = ['正常', '问题号', '作废号'] as const
export type HealthStatus = (typeof HEALTH_STATUSES)[number]

/** The inventory's one status list: the sale statuses, then the two unhealthy states. */
export const INVENTORY_STATUSES = [
  '待上架',
  '已上架',
  '出售中',
  '已售出',
  '售后中',
  '问题号',
  '作废号',
] as const
export type InventoryStatus = (typeof INVENTORY_STATUSES)[number]

export const RECOVERY_STATUSES = ['回收中', '已完成', '已退还'] as const
export type RecoveryStatus = (typeof RECOVERY_STATUSES)[number]

export const RECOVERY_SETTLE_STATUSES = ['待结算', '部分结算', '已结算', '超额结算'] as const
export type RecoverySettleStatus = (typeof RECOVERY_SETTLE_STATUSES)[number]

export const REAL_NAME_STATUSES = ['可二次', '不可二次', '包人脸'] as const

export const AFTER_SALE_TYPES = ['回收售后', '销售售后'] as const

export type DataSource = 'manual' | 'sync' | 'cs'

/** Where an account came from, with the label screens show ("filterLabel" in the inventory filter). */
export const DATA_SOURCES: readonly { value: DataSource; label: string; filterLabel: string }[] = [
  { value: 'manual', label: '本地录入', filterLabel: '本地录入' },
  { value: 'sync', label: '平台同步', filterLabel: '交易平台同步' },
  { value: 'cs', label: '客服系统', filterLabel: '客服系统' },
]

export interface AccountSaleSummary {
  salePrice?: Money | null
  orderNo?: string | null
  channelName?: string | null
  refundedAmount?: Money | null
  profit?: Money | null
}

export interface AfterSaleSummary {
  id: string
  type: string
  plans?: string[]
  handleNotes?: string | null
}

export interface ChannelState {
  channelId: string
  channelName?: string
  state?: string
  reason?: string
  platformPrice?: Money | null
  listingPrice?: Money | null
}

export interface RecoverySettlement {
  id: string
  amount: Money
  by?: string
  byName?: string
  at?: string
  notes?: string
}

export interface RecoveryOrder {
  payableAmount?: Money | null
  paidAmount?: Money | null
  unsettledAmount?: Money | null
  settlements?: RecoverySettlement[]
}

export interface ScheduledListing {
  at: string
  stores?: string[]
}

/** A game account: the list answers a summary of it, the detail answers it whole. */
export interface GameAccount {
  id: string
  number: string
  version: number
  gameId: string
  gameName?: string
  accountType?: string
  accountTypeName?: string
  serverId?: string
  serverName?: string
  /** "***" stands for a login hidden from this user. */
  loginAccount?: string
  hasPassword?: boolean
  uid?: string
  realNameStatus?: string
  costPrice?: Money | null
  sellingPrice?: Money | null
  negotiable?: boolean
  boundPhone?: string
  sellerPhone?: string
  recoveryEmployeeId?: string
  recoveryChannelId?: string
  recoveryPaidAt?: string | null
  distributionTagId?: string
  tagIds?: string[]
  rebindAt?: string | null
  rebindCooldownDays?: number | null
  rebindCooldownUntil?: string | null
  productTitle?: string
  productDescription?: string
  notes?: string
  gameAttributes?: Record<string, unknown>
  status: string
  accountStatus: string
  problemReason?: string
  voidReason?: string
  voidSource?: string
  mergedInto?: string
  recoveryStatus?: string
  recoverySettleStatus?: string
  recoveryOrder?: RecoveryOrder | null
  saleListingId?: string
  sale?: AccountSaleSummary | null
  afterSaleOrder?: AfterSaleSummary | null
  pendingDelistChannelIds?: string[]
  scheduledListing?: ScheduledListing | null
  channelStates?: ChannelState[]
  listingChannelIds?: string[]
  dataSource?: string
  syncSource?: string
  organizeTypes?: string[]
  coverScreenshotId?: string
  createdBy?: string
  acquiredAt?: string | null
  stockedAt?: string | null
  listedAt?: string | null
  createdAt?: string
  updatedAt?: string
}

export interface ListingAuth {
  kind?: string
  status?: string
  qrCode?: string
  qrExpiresAt?: string
  qrPlatform?: string
  message?: string
  updatedAt?: string
}

export interface SaleRefund {
  amount: Money
  reason?: string
  returned?: boolean
  refundedAt?: string
}

/** The sale made through one store listing. */
export interface SaleRecord {
  salePrice?: Money | null
  priceStatus?: string
  orderNo?: string
  installment?: boolean
  soldAt?: string
  completedAt?: string
  canceledAt?: string
  cancelReason?: string
  returnedAt?: string
  refunds?: SaleRefund[]
  orderNotes?: string
  platformFee?: Money | null
  consignmentFee?: Money | null
  insured?: boolean
  insurancePayer?: string
  insuranceFee?: Money | null
  paymentMethod?: string
  buyerContact?: string
  selectionCode?: string
  selectionEntryName?: string
  receiptScreenshotId?: string
}

/** One failed attempt of a platform task, as the login machine reported it. */
export interface ListingFailure {
  attempt?: number
  step?: string
  at?: string
  message?: string
  /** The request sent to the platform, as text. */
  request?: string
  /** Absent when the platform did not answer. */
  httpStatus?: number | null
  /** The platform's answer, as text. */
  response?: string
}

/** One store the account was pushed to. */
export interface StoreListing {
  id: string
  storeId: string
  channelId: string
  channelName?: string
  storeName?: string
  externalId?: string
  externalCode?: string
  externalUrl?: string
  syncStatus?: string
  reviewResult?: string
  rejectReason?: string
  listingPrice?: Money | null
  platformPrice?: Money | null
  platformViews?: number
  platformFavorites?: number
  submittedAt?: string
  listedAt?: string
  renovatedAt?: string
  lastSyncAt?: string
  withdrawnAt?: string
  withdrawReason?: string
  relistError?: string
  pushError?: string
  syncError?: string
  delistError?: string
  delistFailedAt?: string
  platformMessage?: string
  lastFailure?: ListingFailure | null
  auth?: ListingAuth | null
  platformCanAuth?: boolean
  publishStep?: string
  publishWatch?: { status?: string; message?: string } | null
  sale?: SaleRecord | null
  createdAt?: string
  /** When the last task item of the listing finished. */
  resultAt?: string
}

export interface ScreenshotReference {
  id: string
  purpose: string
  listingId?: string
}

export interface AccountDetail {
  account: GameAccount
  listings: StoreListing[]
  screenshots: ScreenshotReference[]
}

export interface AccountListStats {
  avgStockDays: number | null
  expectedProfit?: Money | null
  profitCovered?: number
  statuses: { status: string; count: number }[]
  online: { channelId: string; channelName: string; count: number }[]
}

export interface AccountListAnswer {
  items: GameAccount[]
  total: number
  totalCost?: Money | null
  totalSellingPrice?: Money | null
  stats: AccountListStats
}

/** The create and update body the account editor builds. */
export interface AccountWriteBody {
  gameId?: string
  accountType?: string
  serverId?: string
  loginAccount?: string
  uid?: string
  password?: string
  realNameStatus?: string
  costPrice?: string
  sellingPrice?: string
  negotiable?: boolean
  boundPhone?: string
  sellerPhone?: string
  recoveryEmployeeId?: string
  recoveryChannelId?: string
  recoveryPaidAt?: string
  distributionTagId?: string
  tagIds?: string[]
  rebindAt?: string
  productTitle?: string
  productDescription?: string
  notes?: string
  gameAttributes?: Record<string, unknown>
}

export interface VersionedItem {
  id: string
  version: number
}

export type PriceChangeMode = 'set' | 'add' | 'percent'

export interface PriceChange {
  mode: PriceChangeMode
  value: string
}

export type BatchChangeBody =
  | { items: VersionedItem[]; distributionTagId: string }
  | { items: VersionedItem[]; tagIds: string[]; tagMode: 'add' | 'remove' | 'set' }
  | { items: VersionedItem[]; priceChange: PriceChange }
  | { distributionTagIds: string[]; priceChange: PriceChange }

export interface BatchItemResult {
  id: string
  success: boolean
  reason?: string
  number?: string
}

export type DistributionAction = 'list' | 'delist' | 'renovate' | 'sync'

export interface DistributionFailure {
  number: string
  reason: string
  partial?: boolean
}

/** What names a store in the distribution's lists. */
export interface StoreIdentity {
  storeName?: string
  notes?: string
  channelName: string
  channelCode: string
  externalUserId?: string
  iconUrl?: string
  accountType?: string
}

/** A store the distribution can push to. */
export interface DistributionStore extends StoreIdentity {
  id: string
  connectionStatus?: string
}

export interface DistributionStoresAnswer {
  items: DistributionStore[]
  scheduleMinLeadMinutes?: number
}

/** A piece of data an account or its store still lacks for a push. */
export interface ProblemField {
  label: string
  hint?: string
  /** The store lacks it (filled in store management); otherwise the account does. */
  store?: boolean
}

export interface DistributionProblem {
  accountId: string
  number?: string
  reason?: string
  fields?: ProblemField[]
}

/** How the chosen accounts stand at one store. */
export interface DistributionCheckItem {
  storeId: string
  listed?: number
  scheduled?: number
  scheduledAt?: string | null
  problems?: DistributionProblem[]
  /** A reusable earlier platform product (`code`), or why there is none (`reason`). */
  original?: { code?: string; reason?: string } | null
}

export interface DistributionCheckFailure {
  accountId?: string
  number?: string
  reason: string
}

export interface DistributionCheck {
  items: DistributionCheckItem[]
  failures: DistributionCheckFailure[]
}

export interface DelistPreviewListing {
  number?: string
  externalId?: string
  externalCode?: string
  syncStatus?: string
}

export interface DelistPreviewItem extends StoreIdentity {
  storeId: string
  listings: DelistPreviewListing[]
}

export interface DelistPreview {
  /** How many of the accounts have something to take down. */
  accounts: number
  items: DelistPreviewItem[]
}

export type RelistMode = 'original' | 'new'

export interface DistributeAnswer {
  failures: DistributionFailure[]
  tasks: { total: number }[]
}

export interface DistributeBody {
  action: DistributionAction
  accountIds: string[]
  storeIds?: string[]
  scheduledAt?: string
  relistModes?: Record<string, RelistMode>
}

export interface PublicProduct {
  productTitle?: string
  productDescription?: string
  attributes: { label: string; displayValue: string; unit?: string }[]
  screenshots: { id: string; purpose: string }[]
}

export interface IntakeCheck {
  active: { number: string; status: string } | null
  history: { id: string; number: string; status: string; accountStatus: string }[]
}

export interface AccountBusinessSetting {
  saleWaitReminderDays: number
}

/** Account actions under `/actions/{action}`: title, and the effect told to the user. */
export const ACCOUNT_ACTIONS = {
  sell: { title: '转为售中', effect: '账号转为出售中，其他店铺自动下架' },
  'sale-complete': {
    title: '确认已售出',
    effect: '买家完成交易后填写订单号、出售价和交易费用，账号转为已售出，之后不可再上架',
  },
  'sale-update': { title: '修改订单' },
  'sale-cancel': {
    title: '取消出售',
    effect:
      '销售平台保持在售，账号回到已上架；因转为售中被自动下架的平台会建成任务中心的上架任务，用原商品重新上架：登录机在线立即执行，离线或店铺未登录排队等待，失败可在任务中心重试',
  },
  'sale-revoke': { title: '撤销成交', effect: '未结算、未退款时可撤销，销售单改为已取消' },
  'recovery-complete': { title: '完成回收', effect: '回收单改为已完成，账号可以上架' },
  'recovery-return': {
    title: '退还号主',
    effect: '号退还给号主：回收单改为已退还，账号作废（原因「还号」），这个编码生命周期结束',
    dangerous: true,
  },
  'after-sale-open': {
    title: '转售后',
    effect:
      '开一张售后单，账号转为售后中并记录售前状态。未成交的为回收售后，已售出的为销售售后。处理完或取消后按方案恢复',
  },
  'mark-problem': {
    title: '标记问题号',
    effect:
      '账号转为问题号，不能上架和转为售中，已售出的也可标记。已上架的店铺会建成任务中心的下架任务：登录机在线立即执行，离线或店铺未登录排队等待，失败可在任务中心重试。处理后用「恢复正常」恢复',
  },
  restore: { title: '恢复正常' },
  void: {
    title: '作废账号',
    effect:
      '账号转为作废号，退出有效库存且不可恢复、不能上架。已上架的店铺会建成任务中心的下架任务：登录机在线立即执行，离线或店铺未登录排队等待，失败可在任务中心重试',
    dangerous: true,
  },
  'void-restore': {
    title: '作废恢复',
    effect: '只能恢复手动作废的号，恢复后为正常、待上架；售后联动、退还号主的作废不能恢复',
  },
} as const satisfies Record<string, { title: string; effect?: string; dangerous?: boolean }>

export type AccountActionKey = keyof typeof ACCOUNT_ACTIONS

/** What an action's dialog says when the action has no effect text of its own. */
export const ACTION_FALLBACK_EFFECT = '填写原因，操作会保留在账号历史中'

export function actionInfo(key: string): { title: string; effect?: string; dangerous?: boolean } {
  return Object.hasOwn(ACCOUNT_ACTIONS, key)
    ? ACCOUNT_ACTIONS[key as AccountActionKey]
    : { title: key }
}

/** A saved filter set ("常用筛选") of an inventory tab, stored in the service per user. */
export interface AccountView {
  id: string
  name: string
  /** The inventory tab it belongs to. */
  tab: string
  /** The flat filters, all texts. */
  filters: Record<string, string>
  /** The visible column keys; none keeps the columns as they are. */
  columns?: string[]
}

/** The stored sets of all tabs, with the version a change must be made on. */
export interface AccountViewList {
  views: AccountView[]
  version: number
}

/** The workbook the service made of the inventory, in base64. */
export interface AccountExportFile {
  data: string
  mimeType: string
  fileName: string
}

import type { PermissionKey } from '@/client/session'
import type {
  PlatformTask,
  SyncProgress,
  TaskCounts,
  TaskItem,
  TaskListing,
} from '@/stores/api/platformTasks'

export const LIST_TYPE = '上架'
export const SYNC_ACCOUNTS = '同步账号'
export const ACTIVE_STATUSES = ['排队', '执行中', '等待平台']

const RETRY_ITEM = ['失败', '待人工']
const CANCEL_ITEM = ['排队', '等待平台', '待人工']

function hasAny(counts: TaskCounts | undefined, statuses: readonly string[]): boolean {
  return statuses.some((status) => (counts?.[status] ?? 0) > 0)
}

function time(value: string | null | undefined): number {
  return value ? Date.parse(value) : Number.NaN
}

/** A successful listing whose store record waits for the platform's review. */
export function awaitsReview(listing: TaskListing | null | undefined): boolean {
  return (
    !!listing && !listing.withdrawnAt && !listing.publishStep && listing.syncStatus === '待审核'
  )
}

export function isScheduled(task: PlatformTask, now: number): boolean {
  return task.status === '排队' && time(task.scheduledAt) > now
}

/** The status a task is shown with. */
export function displayStatus(task: PlatformTask, now: number, waitingAgent: boolean): string {
  if (
    task.status === '成功' &&
    task.type === LIST_TYPE &&
    task.items.some((item) => item.status === '成功' && awaitsReview(item.listing))
  )
    return '待平台审核'
  if (isScheduled(task, now)) return '预约中'
  if (task.status === '排队' && waitingAgent) return '等待登录机'
  return task.status
}

const TONES: Record<string, string> = {
  失败: 'bg-pink-50 text-pink-700',
  部分失败: 'bg-pink-50 text-pink-700',
  待平台审核: 'bg-cyan-50 text-cyan-700',
  等待平台: 'bg-cyan-50 text-cyan-700',
  成功: 'bg-emerald-50 text-emerald-700',
  执行中: 'bg-blue-50 text-blue-700',
  排队: 'bg-purple-50 text-purple-700',
  预约中: 'bg-yellow-50 text-yellow-700',
}

/** The badge colours of a shown status; grey for any other. */
export function statusTone(status: string): string {
  return TONES[status] ?? 'bg-slate-100 text-slate-600'
}

export function countsText(counts: TaskCounts | undefined): string {
  return Object.entries(counts ?? {})
    .map(([status, n]) => `${status} ${n}`)
    .join(' · ')
}

export function taskNumber(task: PlatformTask): string {
  return task.code || task.id
}

export function rowTitle(task: PlatformTask): string {
  const games = [...new Set(task.items.map((item) => item.gameName).filter(Boolean))]
  const accounts = new Set(task.items.map((item) => item.accountId))
  const count = Math.max(accounts.size, task.accountTotal)
  let title = games.join('、')
  const first = task.items[0]
  if (first) title += `${title ? ' · ' : ''}${first.number}`
  if (count > 1) title += ` 等 ${count} 个`
  return title
}

const SUMMARY_PARTS: [keyof NonNullable<PlatformTask['summary']>, string][] = [
  ['created', '新建'],
  ['linked', '关联'],
  ['updated', '更新'],
  ['unchanged', '无变化'],
  ['duplicate', '历史商品'],
  ['ignored', '未匹配'],
  ['failed', '失败'],
  ['images', '图片'],
]

// 螃蟹 publishes through a QR scan; other platforms ask for an authorization.
function needsScan(task: PlatformTask): boolean {
  const scanning = new Set(
    task.channels.filter((channel) => channel.channelCode === 'pangxie').map((c) => c.taskId),
  )
  return task.items.some((item) => item.pendingAuth && scanning.has(item.taskId))
}

/** The second line of a row and whether it reads as a problem or as work in progress. */
export function rowSummary(task: PlatformTask): {
  text: string
  problem: boolean
  running: boolean
} {
  const parts: string[] = []
  if (task.type === SYNC_ACCOUNTS) {
    const summary = task.summary
    if (summary) {
      parts.push(`已处理 ${summary.done ?? 0} / ${summary.total ?? 0}`)
      for (const [key, label] of SUMMARY_PARTS) {
        if (summary[key]) parts.push(`${label} ${summary[key]}`)
      }
    } else parts.push('—')
    if (task.error) parts.push(task.error)
  } else {
    if (task.error) parts.push(task.error)
    parts.push(`共 ${task.accountTotal} 个账号`)
    parts.push(
      task.channels.length > 1
        ? task.channels
            .map((channel) => `${channel.channelName}：${countsText(channel.counts)}`)
            .join('；')
        : countsText(task.counts),
    )
    if (task.pendingAuth > 0)
      parts.push(`${needsScan(task) ? '待扫码' : '待授权'} ${task.pendingAuth}`)
    const timedOut = task.items.filter((item) => item.listing?.publishWatch === '查询超时').length
    if (timedOut) parts.push(`查询超时 ${timedOut}`)
    if (task.waitingLoginStores.length)
      parts.push(`等待店铺登录：${task.waitingLoginStores.join('、')}`)
  }
  return {
    text: parts.filter(Boolean).join(' · '),
    problem: !!task.error || hasAny(task.counts, ['待人工', '失败']),
    running: ACTIVE_STATUSES.includes(task.status),
  }
}

const pad = (n: number) => String(n).padStart(2, '0')

/** "MM-DD HH:mm", with the year in front when it is not the current one. */
export function scheduleTime(value: string | null | undefined, now: number): string {
  const at = time(value)
  if (Number.isNaN(at)) return ''
  const date = new Date(at)
  const text = `${pad(date.getMonth() + 1)}-${pad(date.getDate())} ${pad(date.getHours())}:${pad(date.getMinutes())}`
  return date.getFullYear() === new Date(now).getFullYear() ? text : `${date.getFullYear()}-${text}`
}

export function countdown(value: string | null | undefined, now: number): string {
  const left = time(value) - now
  if (Number.isNaN(left)) return ''
  if (left <= 0) return '已到点，等待执行'
  const minutes = Math.ceil(left / 60_000)
  const days = Math.floor(minutes / 1440)
  const hours = Math.floor((minutes % 1440) / 60)
  const rest = minutes % 60
  if (days > 0) return `还有 ${days} 天 ${hours} 小时`
  if (hours > 0) return `还有 ${hours} 小时 ${rest} 分`
  return `还有 ${rest} 分`
}

export function scheduleText(task: PlatformTask, now: number): string {
  return `预约 ${scheduleTime(task.scheduledAt, now)} · ${countdown(task.scheduledAt, now)}`
}

export function creatorText(task: PlatformTask): string {
  return task.createdBy === 'system' ? '系统定时' : task.createdBy
}

/** The permission that steers a task of the type. */
export function steeringPermission(type: string): PermissionKey {
  if (type === SYNC_ACCOUNTS) return 'platforms.sync'
  if (type === '下架') return 'account.listing-withdraw'
  return 'account.listing-create'
}

export const COMPLETE_PERMISSION: PermissionKey = 'account.listing-review'

export interface TaskOffers {
  retry: boolean
  /** The label of the cancel entry, '' when none. */
  cancel: string
  cancelSchedule: boolean
}

/** The whole-task actions a task offers to whoever may steer it. */
export function taskOffers(
  task: PlatformTask,
  now: number,
  can: (key: PermissionKey) => boolean,
): TaskOffers {
  const none = { retry: false, cancel: '', cancelSchedule: false }
  if (!can(steeringPermission(task.type))) return none
  if (isScheduled(task, now)) return { ...none, cancelSchedule: true }
  if (task.type === SYNC_ACCOUNTS)
    return {
      retry: ['失败', '部分失败', '已取消'].includes(task.status),
      cancel: ['排队', '执行中'].includes(task.status) ? '停止同步' : '',
      cancelSchedule: false,
    }
  return {
    retry: hasAny(task.counts, RETRY_ITEM),
    cancel: hasAny(task.counts, CANCEL_ITEM) ? '取消未完成明细' : '',
    cancelSchedule: false,
  }
}

/** Whether the item's store waits for a login. */
export function storeWaits(task: PlatformTask, item: TaskItem): boolean {
  return task.channels.some((channel) => channel.taskId === item.taskId && channel.waitingLogin)
}

export function itemStatusText(task: PlatformTask, item: TaskItem): string {
  if (item.status === '排队' && storeWaits(task, item)) return '等待店铺登录'
  const listing = item.listing
  if (task.type === LIST_TYPE && item.status === '成功' && listing && !listing.withdrawnAt) {
    const step = listing.publishStep || listing.syncStatus
    if (listing.syncStatus) {
      if (awaitsReview(listing)) return '待平台审核'
      if (step === '上架中') return '上架成功'
      return `成功 - ${step}`
    }
  }
  return item.status
}

export interface ItemOffers {
  complete: boolean
  retry: boolean
  cancel: boolean
}

export function itemOffers(
  task: PlatformTask,
  item: TaskItem,
  can: (key: PermissionKey) => boolean,
): ItemOffers {
  if (!can(steeringPermission(task.type))) return { complete: false, retry: false, cancel: false }
  const shown = itemStatusText(task, item)
  return {
    complete:
      task.type === LIST_TYPE &&
      can(COMPLETE_PERMISSION) &&
      (item.status === '待人工' || shown === '等待店铺登录'),
    retry: RETRY_ITEM.includes(item.status),
    cancel: CANCEL_ITEM.includes(item.status),
  }
}

/** The time an item shows: for a successful listing the latest of its moments. */
export function itemTime(task: PlatformTask, item: TaskItem): string {
  if (task.type !== LIST_TYPE || item.status !== '成功' || !item.listing) return item.updatedAt
  const moments = [item.updatedAt, item.listing.resultAt, item.listing.lastSyncAt].filter(
    (value): value is string => !!value && !Number.isNaN(Date.parse(value)),
  )
  return moments.reduce(
    (latest, value) => (Date.parse(value) > Date.parse(latest) ? value : latest),
    item.updatedAt,
  )
}

export function progressText(progress: SyncProgress | null | undefined): string {
  if (!progress) return ''
  let text = '进行中：' + (progress.game ? `${progress.game} · ` : '')
  if (progress.stage === '处理商品')
    return `${text}处理商品 ${progress.done ?? 0} / ${progress.total ?? 0}`
  text += '读取商品列表 '
  if (progress.tab) text += `页签「${progress.tab}」`
  text += progress.pages
    ? `第 ${progress.page ?? 1} / ${progress.pages} 页`
    : `第 ${progress.page ?? 1} 页`
  return `${text}，已读 ${progress.fetched ?? 0} 条`
}

export const LONGEST_EXTERNAL_ID = 100

/** The checked fields of the manual completion form, or the message of each wrong field. */
export function checkCompletion(externalId: string, externalCode: string) {
  const id = externalId.trim()
  const code = externalCode.trim()
  const errors: { externalId?: string; externalCode?: string } = {}
  if (!id) errors.externalId = '请填写平台商品编号'
  else if ([...id].length > LONGEST_EXTERNAL_ID) errors.externalId = '最多 100 个字符'
  if ([...code].length > LONGEST_EXTERNAL_ID) errors.externalCode = '最多 100 个字符'
  return { externalId: id, externalCode: code, errors }
}

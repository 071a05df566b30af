import { http } from '@/client/http'

export const TASK_TYPES = ['上架', '下架', '翻新', '同步', '同步账号', '更新商品'] as const
export const TASK_STATUSES = [
  '排队',
  '执行中',
  '等待平台',
  '成功',
  '部分失败',
  '失败',
  '已取消',
] as const

export type TaskCounts = Record<string, number>

/** The store listing an item placed; absent until the store listing exists. */
export interface TaskListing {
  syncStatus?: string
  publishStep?: string
  publishWatch?: string
  publishWatchMessage?: string
  withdrawnAt?: string | null
  resultAt?: string | null
  lastSyncAt?: string | null
  platformMessage?: string
  syncError?: string
}

export interface TaskFailure {
  at?: string
  message?: string
  [key: string]: unknown
}

export interface TaskItem {
  id?: string
  taskId: string
  accountId: string
  number: string
  gameId: string
  gameName: string
  loginAccount: string
  accountTypeName: string
  channelId: string
  channelName: string
  listingId: string | null
  listing: TaskListing | null
  status: string
  message: string
  reason: string | null
  relist: boolean | null
  externalId: string | null
  externalCode?: string | null
  failures: TaskFailure[]
  reissuedBy: string | null
  updatedAt: string
  pendingAuth?: boolean
}

export interface TaskChannel {
  taskId: string
  channelId: string
  channelCode?: string
  channelName: string
  status: string
  counts: TaskCounts
  waitingLogin: boolean
}

export interface SyncSummary {
  done?: number
  total?: number
  created?: number
  linked?: number
  updated?: number
  unchanged?: number
  duplicate?: number
  ignored?: number
  failed?: number
  images?: number
}

export interface PlatformTask {
  id: string
  code: string
  version: number
  type: string
  status: string
  channelName: string
  channels: TaskChannel[]
  counts: TaskCounts
  items: TaskItem[]
  accountTotal: number
  pendingAuth: number
  waitingLoginStores: string[]
  scheduledAt: string | null
  nextRunAt: string | null
  reissuedBy: string | null
  reissuedAt: string | null
  createdBy: string
  createdAt: string
  finishedAt: string | null
  error: string
  summary?: SyncSummary
}

export interface SyncProgress {
  game?: string
  stage?: string
  done?: number
  total?: number
  tab?: string
  page?: number
  pages?: number
  fetched?: number
}

export interface UnmatchedGoods {
  productId?: string
  code?: string
  merchantCode?: string
  game?: string
  title?: string
  status?: string
  price?: number | string
}

export interface TaskDetail extends PlatformTask {
  games: { id: string; iconUrl: string }[]
  progress?: SyncProgress | null
  unmatched?: UnmatchedGoods[]
}

/** Where a list answer stands in the tenant's change stream. */
export interface TaskPosition {
  cursor: number
  waitingAgent: boolean
  scheduled: number
}

export interface TaskListAnswer extends TaskPosition {
  items: PlatformTask[]
  total: number
}

export interface TaskChange {
  key: string
  type: string
  data?: PlatformTask
}

export interface TaskChangeAnswer extends TaskPosition {
  items: TaskChange[]
  total: number
}

export type TaskQuery = Record<string, string | number>

export function listPlatformTasks(query: TaskQuery): Promise<TaskListAnswer> {
  return http.get<TaskListAnswer>('/platform-tasks', { params: query })
}

// The feed is polled: its failures stay silent.
export function fetchTaskChanges(query: TaskQuery): Promise<TaskChangeAnswer> {
  return http.get<TaskChangeAnswer>('/platform-tasks/changes', { params: query, ignoreToast: true })
}

/** The number of active tasks; read quietly. */
export async function countActiveTasks(): Promise<number> {
  const answer = await http.get<TaskListAnswer>('/platform-tasks', {
    params: { active: 1, page: 1, pageSize: 1 },
    ignoreToast: true,
  })
  return typeof answer?.total === 'number' ? answer.total : 0
}

export function fetchTaskDetail(id: string, quiet = false): Promise<TaskDetail> {
  return http.get<TaskDetail>(`/platform-tasks/${encodeURIComponent(id)}`, {
    ignoreToast: quiet,
  })
}

/** The items an action works on; none for the whole task. */
export interface ItemSelection {
  accountIds: string[]
  taskId: string
}

export type TaskAction = 'retry' | 'cancel'

export function steerTask(
  id: string,
  action: TaskAction,
  items?: ItemSelection,
): Promise<TaskDetail> {
  return http.post<TaskDetail>(
    `/platform-tasks/${encodeURIComponent(id)}/actions/${action}`,
    items ?? {},
  )
}

export interface ManualCompletion extends ItemSelection {
  externalId: string
  externalCode?: string
}

export function completeTaskItem(id: string, body: ManualCompletion): Promise<TaskDetail> {
  return http.post<TaskDetail>(`/platform-tasks/${encodeURIComponent(id)}/actions/complete`, body)
}

import { onScopeDispose, ref, shallowRef, watch, type Ref } from 'vue'
import {
  fetchTaskChanges,
  listPlatformTasks,
  type PlatformTask,
  type TaskChange,
  type TaskPosition,
  type TaskQuery,
} from '@/stores/api/platformTasks'

export const TASK_PAGE_SIZE = 20
/** How often the change feed is asked while the list is shown. */
export const FEED_POLL_MS = 5_000
/** How often the header reads the active-task count while tasks are active, and otherwise. */
export const ACTIVE_COUNT_BUSY_MS = 15_000
export const ACTIVE_COUNT_IDLE_MS = 60_000
/** How often the detail of a running store goods read is read again. */
export const SYNC_DETAIL_POLL_MS = 3_000

/**
 * The rows after a batch of changes: shown rows stay unless removed (replaced by the new data
 * when given); new tasks go in front only on the first page of an unsearched list.
 */
export function mergeChanges(
  rows: readonly PlatformTask[],
  changes: readonly TaskChange[],
  options: { firstPage: boolean; keyword: string; pageSize: number },
): PlatformTask[] {
  const byKey = new Map(changes.map((change) => [change.key, change]))
  const kept: PlatformTask[] = []
  for (const row of rows) {
    const change = byKey.get(row.id)
    if (change?.type === 'remove') continue
    kept.push(change?.data ?? row)
  }
  const shown = new Set(rows.map((row) => row.id))
  const fresh =
    options.firstPage && !options.keyword
      ? changes
          .filter((change) => change.type === 'new' && change.data && !shown.has(change.key))
          .map((change) => change.data as PlatformTask)
      : []
  return [...fresh, ...kept].slice(0, options.pageSize)
}

export interface TaskFeedOptions {
  /** The filters of the list (without paging). */
  query: () => TaskQuery
  /** Whether the list is on screen; the feed runs only then. */
  shown: Ref<boolean>
  /** Called after every load and every merged change. */
  onChanged?: () => void
}

/** The rows of the task list with their loads and the change feed that keeps them fresh. */
export function useTaskFeed(options: TaskFeedOptions) {
  const rows = shallowRef<PlatformTask[]>([])
  const total = ref(0)
  const pageIndex = ref(0)
  const loading = ref(false)
  const error = ref<unknown>(null)
  const position = ref<TaskPosition>({ cursor: 0, waitingAgent: false, scheduled: 0 })
  let generation = 0
  let polling = false

  function paged(): TaskQuery {
    return { ...options.query(), page: pageIndex.value + 1, pageSize: TASK_PAGE_SIZE }
  }

  function takePosition(answer: TaskPosition): void {
    position.value = {
      cursor: answer.cursor,
      waitingAgent: !!answer.waitingAgent,
      scheduled: answer.scheduled ?? 0,
    }
  }

  /** Loads the page; a quiet load keeps the rows on show and ignores failures. */
  async function load(how: { quiet?: boolean } = {}): Promise<void> {
    const current = ++generation
    const quiet = how.quiet === true && !error.value
    if (!quiet) {
      loading.value = true
      error.value = null
    }
    try {
      const answer = await listPlatformTasks(paged())
      if (current !== generation) return
      rows.value = answer.items ?? []
      total.value = answer.total ?? 0
      takePosition(answer)
      options.onChanged?.()
    } catch (failure) {
      if (current !== generation || quiet) return
      rows.value = []
      total.value = 0
      error.value = failure ?? new Error('load failed')
    } finally {
      if (current === generation) loading.value = false
    }
  }

  /** Asks for the changes since the last answer and merges them into the rows. */
  async function poll(): Promise<void> {
    if (polling || loading.value || error.value) return
    polling = true
    const started = generation
    const before = rows.value
    try {
      const answer = await fetchTaskChanges({
        ...paged(),
        known: before.map((row) => `${row.id}:${row.version}`).join(','),
        since: position.value.cursor,
      })
      if (started !== generation || before !== rows.value) return
      takePosition(answer)
      const changes = answer.items ?? []
      if (!changes.length && answer.total === total.value) return
      const query = options.query()
      rows.value = mergeChanges(before, changes, {
        firstPage: pageIndex.value === 0,
        keyword: typeof query.keyword === 'string' ? query.keyword : '',
        pageSize: TASK_PAGE_SIZE,
      })
      total.value = answer.total
      options.onChanged?.()
    } catch {
      // The next round asks again.
    } finally {
      polling = false
    }
  }

  let timer: ReturnType<typeof setInterval> | undefined
  function stop(): void {
    if (timer !== undefined) clearInterval(timer)
    timer = undefined
  }
  watch(
    options.shown,
    (shown) => {
      stop()
      if (shown) timer = setInterval(() => void poll(), FEED_POLL_MS)
    },
    { immediate: true },
  )
  onScopeDispose(stop)

  return { rows, total, pageIndex, loading, error, position, load, poll }
}

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, ref } from 'vue'
import type { PlatformTask, TaskChange } from '@/stores/api/platformTasks'
import { platformTask } from './taskFixtures'
import { FEED_POLL_MS, mergeChanges, useTaskFeed } from './taskFeed'

const api = vi.hoisted(() => ({ listPlatformTasks: vi.fn(), fetchTaskChanges: vi.fn() }))
vi.mock('@/stores/api/platformTasks', () => api)

const task = (id: string, version = 1): PlatformTask => platformTask({ id, version })
const ids = (rows: PlatformTask[]) => rows.map((row) => `${row.id}:${row.version}`)

describe('merging the change feed', () => {
  const shown = [task('a'), task('b'), task('c')]
  const changes: TaskChange[] = [
    { key: 'n', type: 'new', data: task('n') },
    { key: 'b', type: 'remove' },
    { key: 'c', type: 'update', data: task('c', 2) },
    { key: 'a', type: 'new', data: task('a', 5) },
  ]
  it.each([
    ['first page', true, '', 20, ['n:1', 'a:5', 'c:2']],
    ['second page', false, '', 20, ['a:5', 'c:2']],
    ['searched first page', true, 'N001', 20, ['a:5', 'c:2']],
    ['cut to the page size', true, '', 2, ['n:1', 'a:5']],
  ])('%s', (_case, firstPage, keyword, pageSize, rows) => {
    expect(ids(mergeChanges(shown, changes, { firstPage, keyword, pageSize }))).toEqual(rows)
  })
})

describe('the change feed', () => {
  const listAnswer = (rows: PlatformTask[], cursor = 10) => ({
    items: rows,
    total: rows.length,
    cursor,
    waitingAgent: false,
    scheduled: 0,
  })

  beforeEach(() => {
    vi.useFakeTimers()
    api.listPlatformTasks.mockReset().mockResolvedValue(listAnswer([task('a')]))
    api.fetchTaskChanges.mockReset().mockResolvedValue({
      items: [],
      total: 1,
      cursor: 11,
      waitingAgent: true,
      scheduled: 0,
    })
  })
  afterEach(() => vi.useRealTimers())

  function start(shownAtFirst = true) {
    const scope = effectScope()
    const shown = ref(shownAtFirst)
    const onChanged = vi.fn()
    const feed = scope.run(() => useTaskFeed({ query: () => ({ pending: 1 }), shown, onChanged }))!
    return { scope, shown, feed, onChanged }
  }

  it('asks every 5 s only while shown, with the shown versions and the last cursor', async () => {
    const { scope, shown, feed } = start()
    await feed.load()
    await vi.advanceTimersByTimeAsync(FEED_POLL_MS)
    expect(api.fetchTaskChanges).toHaveBeenCalledTimes(1)
    expect(api.fetchTaskChanges).toHaveBeenLastCalledWith({
      pending: 1,
      page: 1,
      pageSize: 20,
      known: 'a:1',
      since: 10,
    })
    expect(feed.position.value).toEqual({ cursor: 11, waitingAgent: true, scheduled: 0 })

    shown.value = false
    await nextTick()
    await vi.advanceTimersByTimeAsync(FEED_POLL_MS * 3)
    expect(api.fetchTaskChanges).toHaveBeenCalledTimes(1)

    shown.value = true
    await nextTick()
    await vi.advanceTimersByTimeAsync(FEED_POLL_MS)
    expect(api.fetchTaskChanges).toHaveBeenCalledTimes(2)

    scope.stop()
    await vi.advanceTimersByTimeAsync(FEED_POLL_MS * 3)
    expect(api.fetchTaskChanges).toHaveBeenCalledTimes(2)
  })

  it('drops a change answer when a load started meanwhile', async () => {
    const { feed, onChanged } = start()
    await feed.load()
    let answer!: (value: unknown) => void
    api.fetchTaskChanges.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    const polling = feed.poll()
    api.listPlatformTasks.mockResolvedValueOnce(listAnswer([task('b')], 20))
    await feed.load()
    answer({ items: [{ key: 'x', type: 'new', data: task('x') }], total: 2, cursor: 12 })
    await polling
    expect(ids(feed.rows.value)).toEqual(['b:1'])
    expect(feed.position.value.cursor).toBe(20)
    expect(onChanged).toHaveBeenCalledTimes(2)
  })

  it('skips while a load runs or the list shows an error', async () => {
    const { feed } = start(false)
    api.listPlatformTasks.mockRejectedValueOnce(new Error('503'))
    await feed.load()
    await feed.poll()
    const loading = feed.load()
    await feed.poll()
    await loading
    expect(api.fetchTaskChanges).not.toHaveBeenCalled()
    await feed.poll()
    expect(api.fetchTaskChanges).toHaveBeenCalledTimes(1)
  })

  it('removes a task that left the filter without reloading', async () => {
    const { feed } = start(false)
    await feed.load()
    api.fetchTaskChanges.mockResolvedValueOnce({
      items: [{ key: 'a', type: 'remove' }],
      total: 0,
      cursor: 12,
      waitingAgent: false,
      scheduled: 0,
    })
    await feed.poll()
    expect(feed.rows.value).toEqual([])
    expect(feed.total.value).toBe(0)
    expect(api.listPlatformTasks).toHaveBeenCalledTimes(1)
  })
})

import {
  onActivated,
  onBeforeUnmount,
  onDeactivated,
  onMounted,
  shallowRef,
  watch,
  type Ref,
} from 'vue'
import { ApiError, showErrorToast } from '@/client/http'
import type { PageAnswer, PageState, PaginationMode, TableApi } from '../types'
import { isValidTotal, lastPageIndex } from './pages'

export const INVALID_TOTAL_MESSAGE = '服务端分页接口必须返回有效 total'
export const INVALID_TOTAL = 'INVALID_TOTAL'

export interface TableLoaderOptions<Row> {
  api: () => TableApi<Row> | undefined
  params: () => Record<string, unknown>
  mode: () => PaginationMode
  requestKey?: () => unknown
  page: Ref<PageState>
  loading: Ref<boolean>
  error: Ref<unknown>
  onLoaded?: (answer: PageAnswer<Row>) => void
}

/**
 * Loads the rows of a list from its `api`. Every reload takes a new generation;
 * only the newest answer is applied, and nothing is applied after the page was
 * hidden from the tab cache or disposed.
 */
export function useTableLoader<Row>(options: TableLoaderOptions<Row>) {
  const rows = shallowRef<Row[]>([])
  const total = shallowRef(0)
  let generation = 0
  let disposed = false
  let active = true
  let ownsLoading = false
  let shownBefore = false

  // The page the loader works with. The host holds the page too (two-way bound) and only passes
  // a change back on its next render; a page set here (first page after a filter change, last
  // page after deletions) is in force at once, so the reload it causes asks for it and no
  // request goes out for the page the host still shows.
  const pageInForce = shallowRef<PageState>({ ...options.page.value })
  watch(
    () => options.page.value,
    (next) => {
      if (
        next.pageIndex !== pageInForce.value.pageIndex ||
        next.pageSize !== pageInForce.value.pageSize
      )
        pageInForce.value = { ...next }
    },
    { flush: 'sync' },
  )

  function setPage(next: PageState): void {
    pageInForce.value = next
    options.page.value = next
  }

  function invalidate(): void {
    generation++
  }

  function clearOwnLoading(): void {
    if (ownsLoading) options.loading.value = false
    ownsLoading = false
  }

  /**
   * Loads the rows again. A quiet reload (a change made elsewhere, such as a new account)
   * keeps the rows on show until the answer replaces them, without the loading state, and
   * keeps them when it fails.
   */
  async function reload(how: { quiet?: boolean } = {}): Promise<void> {
    const api = options.api()
    if (!api || disposed || !active) {
      clearOwnLoading()
      return
    }
    const current = ++generation
    const server = options.mode() === 'server'
    const { pageIndex, pageSize } = pageInForce.value
    const quiet = how.quiet === true && !options.error.value
    if (!quiet) {
      ownsLoading = true
      options.loading.value = true
      options.error.value = null
    }
    try {
      const query = server
        ? { ...options.params(), page: pageIndex + 1, pageSize }
        : { ...options.params() }
      const answer = await api(query)
      if (current !== generation || disposed) return
      const items = answer?.items ?? []
      if (server) {
        if (!isValidTotal(answer?.total))
          throw new ApiError(0, INVALID_TOTAL, INVALID_TOTAL_MESSAGE)
        const last = lastPageIndex(answer.total, pageSize)
        if (pageIndex > last) {
          // The page change loads the last page.
          setPage({ ...pageInForce.value, pageIndex: last })
          return
        }
      }
      rows.value = items
      total.value = isValidTotal(answer?.total) ? answer.total : items.length
      options.onLoaded?.(answer)
    } catch (failure) {
      if (current !== generation || disposed) return
      if (quiet) {
        showErrorToast(failure)
        return
      }
      rows.value = []
      total.value = 0
      options.error.value = failure ?? new Error('load failed')
      showErrorToast(failure)
    } finally {
      if (current === generation && !disposed) {
        options.loading.value = false
        ownsLoading = false
      }
    }
  }

  const server = () => options.mode() === 'server'

  // Run before the reload watcher (synchronously, as the change arrives), so the page is back
  // on the first page and the request in flight is void when the reload asks.
  watch(
    options.params,
    () => {
      if (pageInForce.value.pageIndex !== 0) setPage({ ...pageInForce.value, pageIndex: 0 })
      if (server() && options.api()) invalidate()
    },
    { deep: true, flush: 'sync' },
  )
  watch(
    () => pageInForce.value.pageSize,
    () => {
      if (pageInForce.value.pageIndex !== 0) setPage({ ...pageInForce.value, pageIndex: 0 })
    },
    { flush: 'sync' },
  )
  watch(
    [
      options.api,
      () => options.requestKey?.(),
      options.mode,
      () => (server() ? options.params() : undefined),
      () => (server() ? pageInForce.value.pageIndex : undefined),
      () => (server() ? pageInForce.value.pageSize : undefined),
    ],
    () => {
      invalidate()
      void reload()
    },
    { deep: true },
  )

  onMounted(() => void reload())
  onActivated(() => {
    if (!shownBefore) {
      shownBefore = true
      active = true
      return
    }
    active = true
    rows.value = []
    total.value = 0
    void reload()
  })
  onDeactivated(() => {
    shownBefore = true
    active = false
    invalidate()
    clearOwnLoading()
  })
  onBeforeUnmount(() => {
    disposed = true
    invalidate()
    clearOwnLoading()
  })

  return { rows, total, reload, invalidate }
}

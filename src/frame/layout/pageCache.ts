import { computed, inject, provide, reactive, type InjectionKey } from 'vue'

export const WORKBENCH_PATH = '/workbench'

/** A business screen kept alive in the background. */
export interface CachedPage {
  /** Normalised path of the screen. */
  path: string
  /** Full path with query last shown there. */
  url: string
  /** Raised to rebuild the page. */
  version: number
}

export interface PageCacheState {
  pages: CachedPage[]
  /** Alias-normalised current path. */
  activePath: string
  /** Saves in progress on any page. */
  pending: number
  /** Version of the always-present workbench page. */
  workbenchVersion: number
}

export type IsBusinessScreen = (path: string) => boolean

/** The page cache of the frame: which screens stay alive, and the saves in progress. */
export function createPageCache() {
  const state = reactive<PageCacheState>({
    pages: [],
    activePath: '',
    pending: 0,
    workbenchVersion: 0,
  })

  /** Records a route change to `path` (normalised) shown as `url`. */
  function visit(path: string, url: string, isBusiness: IsBusinessScreen): void {
    state.activePath = path
    if (!isBusiness(path) || path === WORKBENCH_PATH) return
    const page = state.pages.find((cached) => cached.path === path)
    if (page) page.url = url
    else state.pages.push({ path, url, version: 0 })
  }

  /** The registered menus changed: pages that left go, the others are rebuilt. */
  function menusChanged(isBusiness: IsBusinessScreen): void {
    state.pages = state.pages.filter((page) => isBusiness(page.path))
    for (const page of state.pages) page.version++
    state.workbenchVersion++
  }

  /** The menus were cleared (sign-out, workspace switch): nothing stays. */
  function clear(): void {
    state.pages = []
    state.workbenchVersion++
  }

  /** Runs a save, holding navigation back until it ends. */
  async function trackSave<T>(task: () => Promise<T>): Promise<T> {
    state.pending++
    try {
      return await task()
    } finally {
      state.pending--
    }
  }

  /** Whether a navigation from `from` to `to` may go on while saves run. */
  function navigationAllowed(fromFullPath: string, toFullPath: string, toPath: string): boolean {
    return state.pending === 0 || toFullPath === fromFullPath || toPath === '/login'
  }

  const saving = computed(() => state.pending > 0)

  return { state, saving, visit, menusChanged, clear, trackSave, navigationAllowed }
}

export type PageCache = ReturnType<typeof createPageCache>

const PAGE_CACHE: InjectionKey<PageCache> = Symbol('page-cache')

export const PAGE_CACHE_OUTSIDE_FRAME = '页面标签需要布局上下文'

export function providePageCache(cache: PageCache): void {
  provide(PAGE_CACHE, cache)
}

/** The frame's page cache; only inside `ShopLayout`. */
/** The frame's page cache, or null outside the frame (dialogs rendered alone, tests). */
export function usePageCacheIfFramed(): PageCache | null {
  return inject(PAGE_CACHE, null)
}

export function usePageCache(): PageCache {
  const cache = inject(PAGE_CACHE, null)
  if (!cache) throw new Error(PAGE_CACHE_OUTSIDE_FRAME)
  return cache
}

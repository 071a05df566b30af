import {
  computed,
  defineComponent,
  inject,
  provide,
  ref,
  type Component,
  type ComputedRef,
  type InjectionKey,
  type Ref,
} from 'vue'
import { usePageCache, usePageCacheIfFramed } from './pageCache'

const PAGE_ACTIVE: InjectionKey<ComputedRef<boolean>> = Symbol('page-active')

/** Whether the page this component belongs to is the one shown (always true outside the cache). */
export function usePageActive(): ComputedRef<boolean> {
  return inject(
    PAGE_ACTIVE,
    computed(() => true),
    true,
  )
}

/** Whether the calling component lives in a page the frame keeps alive. */
export function inCachedPage(): boolean {
  return inject(PAGE_ACTIVE, null) !== null
}

/** The name under which the cached page `path` in its `version` is kept alive. */
export function cachedPageName(path: string, version: number): string {
  return `CachedPage:${path}#${version}`
}

const wrappers = new Map<string, Component>()

/** The component that holds one cached page and tells it whether it is shown. */
export function cachedPageHolder(path: string, version: number): Component {
  const name = cachedPageName(path, version)
  let holder = wrappers.get(name)
  if (!holder) {
    holder = defineComponent({
      name,
      setup(_, { slots }) {
        const cache = usePageCache()
        provide(
          PAGE_ACTIVE,
          computed(() => cache.state.activePath === path),
        )
        return () => slots.default?.()
      },
    })
    wrappers.set(name, holder)
  }
  return holder
}

/** Forgets the holders of pages no longer kept. */
export function forgetCachedPageHolders(kept: ReadonlySet<string>): void {
  for (const name of wrappers.keys()) if (!kept.has(name)) wrappers.delete(name)
}

/**
 * Saves of a page: each one holds navigation, sign-out and workspace switch back
 * until it ends.
 */
export function usePendingSave() {
  const cache = usePageCache()
  const running = ref(0)
  const saving = computed(() => running.value > 0)
  async function run<T>(task: () => Promise<T>): Promise<T> {
    running.value++
    try {
      return await cache.trackSave(task)
    } finally {
      running.value--
    }
  }
  return { saving, run }
}

/**
 * Submission of a page's dialog: it shows only while its page is active, submits
 * once at a time, and cannot close while a submit runs.
 */
export function useDialogSubmission(open: Ref<boolean>) {
  const active = usePageActive()
  const { saving: submitting, run } = usePendingSave()
  const shown = computed(() => open.value && active.value)
  async function submit<T>(task: () => Promise<T>): Promise<T | undefined> {
    if (submitting.value) return undefined
    return run(task)
  }
  /** Closes the dialog unless a submit is running; whether it closed. */
  function close(): boolean {
    if (submitting.value) return false
    open.value = false
    return true
  }
  return { shown, submitting, submit, close }
}

/**
 * Tracks saves with the frame when there is one, so that a saving form holds
 * navigation, sign-out and workspace switch back; outside the frame it just runs.
 */
export function useSaveTracking(): <T>(task: () => Promise<T>) => Promise<T> {
  const cache = usePageCacheIfFramed()
  return (task) => (cache ? cache.trackSave(task) : task())
}

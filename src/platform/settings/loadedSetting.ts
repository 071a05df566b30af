import { ref, shallowRef, type Ref } from 'vue'

export type LoadState = 'loading' | 'failed' | 'ready'

export interface LoadedSetting<T> {
  value: Ref<T | null>
  state: Ref<LoadState>
  load: () => Promise<void>
  /** Shows a stored answer (after a save). */
  replace: (next: T) => void
}

/** One setting of the page, loaded on its own so that a failure leaves the others alone. */
export function useLoadedSetting<T>(fetch: () => Promise<T>): LoadedSetting<T> {
  const value = shallowRef<T | null>(null) as Ref<T | null>
  const state = ref<LoadState>('loading')
  let generation = 0

  async function load(): Promise<void> {
    const mine = ++generation
    state.value = 'loading'
    try {
      const answer = await fetch()
      if (mine !== generation) return
      value.value = answer
      state.value = 'ready'
    } catch {
      // The request layer has shown the error toast.
      if (mine === generation) state.value = 'failed'
    }
  }

  function replace(next: T): void {
    generation++ // a load still on its way no longer counts
    value.value = next
    state.value = 'ready'
  }

  return { value, state, load, replace }
}

import { ref, watch } from 'vue'
import type { BootstrapPhase } from '@/client/session'
import { loaderShown } from './visibility'

export interface StepLoaderSource {
  phase: BootstrapPhase
  routePublic: boolean
  menuLoading: boolean
}

/** The step loader's visibility, following the session bootstrap and the route. */
export function useStepLoader(source: () => StepLoaderSource) {
  const shown = ref(false)
  const completed = ref(false)

  function update(): void {
    const next = loaderShown({ ...source(), shown: shown.value, completed: completed.value })
    // Showing it anew starts its steps from the beginning.
    if (next && !shown.value) completed.value = false
    shown.value = next
  }

  watch([source, completed], update, { immediate: true })

  return {
    shown,
    markCompleted: () => {
      completed.value = true
    },
    markRestarted: () => {
      completed.value = false
    },
  }
}

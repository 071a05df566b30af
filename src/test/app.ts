import { defineComponent, h } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter, RouterView } from 'vue-router'
import { cleanup, render } from '@testing-library/vue'
import { afterEach } from 'vitest'
import { installRouteGuard, installSessionRouting, routes } from '@/router'
import { resetBootstrapWiring } from '@/client/session'
import { TooltipProvider } from '@/ui'

// Screens rendered by one test are gone before the next.
afterEach(cleanup)

const Root = defineComponent(() => () => h(TooltipProvider, null, () => h(RouterView)))

/** Renders the interface's routed screens, as the root does, starting at `path`. */
export async function renderRoute(path: string) {
  const pinia = createPinia()
  setActivePinia(pinia)
  resetBootstrapWiring()
  const router = createRouter({ history: createMemoryHistory(), routes })
  installSessionRouting(router)
  installRouteGuard(router)
  await router.push(path)
  const view = render(Root, { global: { plugins: [pinia, router] } })
  return { router, ...view }
}

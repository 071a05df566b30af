import type { RouteLocationNormalizedLoaded } from 'vue-router'
import type { BootstrapPhase } from '@/client/session'

const PUBLIC_PATHS = new Set([
  '/login',
  '/register',
  '/select-workspace',
  '/change-initial-credentials',
  '/no-access',
])

/** Screens that do not wait for the session: sign-in, choices, the phone upload page. */
export function isPublicRoute(
  route: Pick<RouteLocationNormalizedLoaded, 'path' | 'meta'>,
): boolean {
  return PUBLIC_PATHS.has(route.path) || route.meta.public === true || route.path.startsWith('/m/')
}

/** A non-public screen waits until the session bootstrap is ready. */
export function isBlocked(routePublic: boolean, phase: BootstrapPhase): boolean {
  return !routePublic && phase !== 'ready'
}

export interface LoaderInputs {
  phase: BootstrapPhase
  routePublic: boolean
  menuLoading: boolean
  /** The loader is on screen now. */
  shown: boolean
  /** The loader has run its last step since it was last shown. */
  completed: boolean
}

/** Whether the step loader is on screen after a change of its inputs. */
export function loaderShown(state: LoaderInputs): boolean {
  const { phase, routePublic, menuLoading, shown, completed } = state
  if (phase === 'error' || (routePublic && !menuLoading)) return false
  if (menuLoading || isBlocked(routePublic, phase)) return true
  // Once shown it finishes its steps, then leaves when the session is ready.
  return shown && !(completed && phase === 'ready')
}

/** The routed screen stays hidden while blocked or behind the loader of a non-public route. */
export function screenShown(blocked: boolean, loaderOnScreen: boolean, routePublic: boolean) {
  return !blocked && !(loaderOnScreen && !routePublic)
}

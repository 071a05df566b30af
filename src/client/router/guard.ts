import type { RouteLocationNormalized, RouteLocationRaw, Router } from 'vue-router'
import { isApiError, showErrorToast } from '@/client/http'
import { useSessionBootstrap } from '@/client/session'
import { IDENTITY_ONLY_PATHS } from './routes'

function isSignInFailure(error: unknown): boolean {
  return isApiError(error) && (error.status === 401 || error.status === 403)
}

/** Where a failed session check sends the user. */
export function signInLocation(target: RouteLocationNormalized, error: unknown): RouteLocationRaw {
  const unauthenticated = isApiError(error) && error.status === 401
  const query: Record<string, string> = { redirect: target.fullPath }
  if (!unauthenticated) query.unavailable = '1'
  return { path: '/login', query, replace: true }
}

/**
 * Runs before every navigation: public screens pass, the sign-in screen resets
 * the session, every other screen waits for the session bootstrap. Only the
 * newest navigation may complete.
 */
export function installRouteGuard(router: Router): () => void {
  let navigation = 0

  return router.beforeEach(async (to) => {
    const current = ++navigation
    const stale = () => current !== navigation
    if (to.meta.public) return true

    const bootstrap = useSessionBootstrap()
    if (to.name === 'login') {
      bootstrap.reset()
      return true
    }

    try {
      await bootstrap.initialize({ loadMenus: !IDENTITY_ONLY_PATHS.has(to.path) })
      return stale() ? false : true
    } catch (error) {
      if (stale()) return false
      // The service is unreachable: stay, and let the root show its connection panel.
      if (!isSignInFailure(error) && bootstrap.phase === 'error') return true
      bootstrap.reset()
      if (!(isApiError(error) && error.status === 401)) showErrorToast(error)
      return signInLocation(to, error)
    }
  })
}

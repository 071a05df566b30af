import type { RouteLocationNormalized, RouteLocationRaw, Router } from 'vue-router'
import { isApiError, showErrorToast } from '@/client/http'
import {
  can,
  fetchWorkspaces,
  hasPlatformEntry,
  QUIET,
  useIdentityStore,
  useSessionBootstrap,
  workspaceOf,
} from '@/client/session'
import { homePath, normalizedPath, pathAllowed, registeredScreen } from './access'
import { CREDENTIALS_PATH, LOGIN_PATH, NO_ACCESS_PATH, SELECT_WORKSPACE_PATH } from './paths'

type Decision = boolean | RouteLocationRaw
type Stale = () => boolean

const ROOT_PATHS = new Set(['/', '/index.html'])
const GAMES_SECTIONS: Readonly<Record<string, string>> = {
  games: '/games',
  'game-servers': '/game-servers',
}

function statusOf(error: unknown): number {
  return isApiError(error) ? error.status : 0
}

/** The same target again, replacing the history entry. */
function sameTarget(to: RouteLocationNormalized, path = to.path): RouteLocationRaw {
  return { path, query: to.query, hash: to.hash, replace: true }
}

/** The workspace choice needs a signed-in user, not a usable workspace. */
async function workspaceChoice(stale: Stale): Promise<Decision> {
  try {
    const identity = await useSessionBootstrap().initialize({ loadMenus: false })
    if (stale()) return false
    if (identity.mustChangeCredentials === true) return { path: CREDENTIALS_PATH }
  } catch {
    if (stale()) return false
  }
  try {
    await fetchWorkspaces(QUIET)
    return !stale()
  } catch {
    return stale() ? false : { path: LOGIN_PATH, query: { expired: '1' } }
  }
}

/** Establishes the session and decides where a navigation to a workbench screen ends. */
async function decide(
  router: Router,
  to: RouteLocationNormalized,
  stale: Stale,
): Promise<Decision> {
  const bootstrap = useSessionBootstrap()
  const recordAtStart = to.matched.at(-1)

  let identity = await bootstrap.initialize({ loadMenus: false })
  if (stale()) return false
  if (identity.mustChangeCredentials === true) {
    if (to.path === CREDENTIALS_PATH) return true
    return { path: CREDENTIALS_PATH, query: { redirect: to.fullPath }, replace: true }
  }
  if (to.path === CREDENTIALS_PATH) {
    identity = await bootstrap.initialize()
    return stale() ? false : { path: homePath(identity), replace: true }
  }

  identity = await bootstrap.initialize()
  if (stale()) return false
  const home = homePath(identity)
  if (to.redirectedFrom && ROOT_PATHS.has(to.redirectedFrom.path) && to.path !== home) {
    return sameTarget(to, home)
  }
  // Its business route was registered just now: resolve the target again.
  if (router.resolve(to.fullPath).matched.at(-1) !== recordAtStart) return sameTarget(to)
  const alias = normalizedPath(to.path)
  if (alias !== to.path && registeredScreen(alias)) return sameTarget(to, alias)
  if (to.path === NO_ACCESS_PATH) return true

  const workspace = workspaceOf(identity)
  const { workspaces, permission } = to.meta
  if (!pathAllowed(identity, to.path) || (workspaces && !workspaces.includes(workspace))) {
    return { path: home }
  }
  const key = permission?.[workspace]
  if (key !== undefined && !can(identity, key)) return { path: NO_ACCESS_PATH }
  if (to.path === '/games' && to.query.section !== undefined) {
    const { section, ...rest } = to.query
    const path = typeof section === 'string' ? (GAMES_SECTIONS[section] ?? '/games') : '/games'
    return { path, query: rest, hash: to.hash, replace: true }
  }
  return true
}

/** Where a failed session check leads. */
async function onFailure(
  to: RouteLocationNormalized,
  error: unknown,
  stale: Stale,
): Promise<Decision> {
  if (stale()) return false
  const bootstrap = useSessionBootstrap()
  const status = statusOf(error)
  const refused = status === 401 || status === 403
  // The service is unreachable: stay, and let the root show its connection panel.
  if (!refused && bootstrap.phase === 'error') return true
  if (refused) {
    try {
      const entries = await fetchWorkspaces(QUIET)
      if (stale()) return false
      if (hasPlatformEntry(entries)) {
        return { path: SELECT_WORKSPACE_PATH, query: { redirect: to.fullPath }, replace: true }
      }
    } catch {
      if (stale()) return false
    }
  }
  useIdentityStore().reset()
  bootstrap.reset()
  const query: Record<string, string> = { redirect: to.fullPath }
  if (status !== 401) {
    showErrorToast(error)
    query.unavailable = '1'
  }
  return { path: LOGIN_PATH, query, replace: true }
}

/**
 * Runs before every navigation and decides between the sign-in screen, the
 * first-credentials change, the workspace choice, the no-access page and the
 * target. Only the newest navigation may complete.
 */
export function installRouteGuard(router: Router): () => void {
  let navigation = 0

  return router.beforeEach(async (to) => {
    const current = ++navigation
    const stale = () => current !== navigation
    if (to.meta.public) return true
    if (to.name === 'login') {
      useSessionBootstrap().reset()
      return true
    }
    if (to.path === SELECT_WORKSPACE_PATH) return workspaceChoice(stale)
    try {
      return await decide(router, to, stale)
    } catch (error) {
      return onFailure(to, error, stale)
    }
  })
}

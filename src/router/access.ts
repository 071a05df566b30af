import type { RouteLocationRaw, Router } from 'vue-router'
import { can, workspaceOf, type Identity } from '@/client/session'
import { useMenuRegistry } from './menuRegistry'
import { ACCOUNT_ENTRY_PATH, NO_ACCESS_PATH } from './paths'
import { UNMATCHED_ROUTE } from './routes'
import { hubPages, settingsPage, SETTINGS_PAGES } from './settingsPages'

const PATH_ALIASES: Readonly<Record<string, string>> = {
  '/settings/users': '/users',
  '/platform-users': '/users',
  '/platform-roles': '/settings/roles',
  '/settings/tenants': '/tenants',
}

/** A path in its one spelling: lower case, no trailing slash, old names replaced. */
export function normalizedPath(path: string): string {
  const lower = path.toLowerCase().replace(/\/+$/, '') || '/'
  return PATH_ALIASES[lower] ?? lower
}

/** Whether a business screen with this path is registered for the current identity. */
export function registeredScreen(path: string): boolean {
  const registry = useMenuRegistry()
  return registry.registered && registry.pageLabels.has(path)
}

function mayUseAccountEntry(identity: Identity): boolean {
  return workspaceOf(identity) === 'tenant' && can(identity, 'account.create')
}

/** Whether a path exists for the identity (its permission is checked separately). */
export function pathAllowed(identity: Identity, path: string): boolean {
  if (path === ACCOUNT_ENTRY_PATH) return mayUseAccountEntry(identity)
  const page = settingsPage(path)
  if (page) {
    const workspace = workspaceOf(identity)
    return hubPages(page.hub).some((tab) => tab.workspaces.includes(workspace))
  }
  return registeredScreen(path)
}

/** The first screen of an identity. */
export function homePath(identity: Identity | null): string {
  const registry = useMenuRegistry()
  if (!identity || !registry.registered) return NO_ACCESS_PATH
  const workspace = workspaceOf(identity)
  const preferred = workspace === 'platform' ? '/tenants' : '/workbench'
  if (registry.pageLabels.has(preferred)) return preferred
  const [first] = registry.screenPaths
  if (first) return first
  if (mayUseAccountEntry(identity)) return ACCOUNT_ENTRY_PATH
  const settings = SETTINGS_PAGES.find((page) => {
    const key = page.policy[workspace]
    return (
      page.hub !== 'personal' && page.workspaces.includes(workspace) && !!key && can(identity, key)
    )
  })
  return settings?.path ?? NO_ACCESS_PATH
}

/**
 * The `redirect` of a sign-in, when it is a path of this interface the identity
 * may open; otherwise the home path.
 */
export function safeRedirect(identity: Identity, redirect: unknown): string {
  if (
    typeof redirect === 'string' &&
    redirect.startsWith('/') &&
    !redirect.startsWith('//') &&
    !redirect.includes('\\')
  ) {
    const path = redirect.split(/[?#]/, 1)[0]
    if (pathAllowed(identity, path)) return redirect
  }
  return homePath(identity)
}

/** Whether menus, tabs, search results and links may offer the target to the identity. */
export function canVisit(router: Router, identity: Identity, target: RouteLocationRaw): boolean {
  let route
  try {
    route = router.resolve(target)
  } catch {
    return false
  }
  if (route.matched.length === 0 || route.name === UNMATCHED_ROUTE) return false
  if (!pathAllowed(identity, route.path)) return false
  const workspace = workspaceOf(identity)
  const { workspaces, permission } = route.meta
  if (workspaces && !workspaces.includes(workspace)) return false
  const key = permission?.[workspace]
  return key === undefined || can(identity, key)
}

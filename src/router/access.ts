import type { RouteLocationRaw, Router } from 'vue-router'
import { can, workspaceOf, type Identity, type Workspace } from '@/client/session'
import { FEATURES } from '@/frame/features'
import { MENU_ENTRIES } from '@/frame/navigation/menuTable'
import { useMenuRegistry } from './menuRegistry'
import { ACCOUNT_ENTRY_PATH, NO_ACCESS_PATH } from './paths'
import { UNMATCHED_ROUTE } from './routes'
import { businessScreen } from './screens'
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

/** Whether a screen of the frame that is not a menu item (the account entry) exists. */
function frameScreenBuilt(path: string): boolean {
  return FEATURES.frameRoutes.some((route) => `/${route.path}` === path)
}

function mayUseAccountEntry(identity: Identity): boolean {
  return (
    frameScreenBuilt(ACCOUNT_ENTRY_PATH) &&
    workspaceOf(identity) === 'tenant' &&
    can(identity, 'account.create')
  )
}

/**
 * Whether the workspace has any screen built yet: a business screen of its menu, a
 * settings page or a screen of the frame. A workspace without one is not offered.
 */
export function workspaceHasScreens(workspace: Workspace): boolean {
  const menuScreen = MENU_ENTRIES.some(
    (entry) => entry.workspace === workspace && !!businessScreen(entry.component)?.screen,
  )
  const settings = SETTINGS_PAGES.some((page) => page.screen && page.workspaces.includes(workspace))
  const frame = FEATURES.frameRoutes.some((route) => route.meta?.workspaces?.includes(workspace))
  return menuScreen || settings || frame
}

/** Whether a path exists for the identity (its permission is checked separately). */
export function pathAllowed(identity: Identity, path: string): boolean {
  if (path === ACCOUNT_ENTRY_PATH) return mayUseAccountEntry(identity)
  const page = settingsPage(path)
  if (page) {
    if (!page.screen) return false
    const workspace = workspaceOf(identity)
    return hubPages(page.hub).some((tab) => tab.workspaces.includes(workspace))
  }
  return registeredScreen(path)
}

/**
 * The first screen of an identity: the first built screen of its navigation (the
 * workbench, once it exists), else the account entry, else a settings page it may open, else
 * its own profile.
 */
export function homePath(identity: Identity | null): string {
  const registry = useMenuRegistry()
  if (!identity || !registry.registered) return NO_ACCESS_PATH
  const workspace = workspaceOf(identity)
  const [first] = registry.screenPaths
  if (first) return first
  if (mayUseAccountEntry(identity)) return ACCOUNT_ENTRY_PATH
  const settings = SETTINGS_PAGES.find((page) => {
    const key = page.policy[workspace]
    return (
      !!page.screen &&
      page.hub !== 'personal' &&
      page.workspaces.includes(workspace) &&
      !!key &&
      can(identity, key)
    )
  })
  // Everyone has their own pages.
  const personal = SETTINGS_PAGES.find(
    (page) => !!page.screen && page.hub === 'personal' && page.workspaces.includes(workspace),
  )
  return settings?.path ?? personal?.path ?? NO_ACCESS_PATH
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

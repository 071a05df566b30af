import { createRouter, createWebHistory, type Router } from 'vue-router'
import { installRouteGuard } from './guard'
import { routes } from './routes'
import { installSessionRouting } from './session'

export {
  canVisit,
  homePath,
  normalizedPath,
  pathAllowed,
  safeRedirect,
  workspaceHasScreens,
} from './access'
export { installAuthExpiryHandler } from './authExpiry'
export { installRouteGuard } from './guard'
export { clearMenus, registerMenus, useMenuRegistry, visibleMenuEntries } from './menuRegistry'
export * from './paths'
export { routes, settingsSectionPath, SHOP_ROUTE, UNMATCHED_ROUTE } from './routes'
export { BUSINESS_SCREENS, businessScreen } from './screens'
export type { AccessPolicy, BusinessScreen, ComponentKey } from './screens'
export { SETTINGS_HUBS, SETTINGS_PAGES, hubPages, settingsPage } from './settingsPages'
export type { SettingsHub, SettingsHubId, SettingsPage } from './settingsPages'
export { installSessionRouting } from './session'

/**
 * The interface's router: history-style paths under `/`, the same in the desktop
 * shell and the web edition. Needs the active Pinia.
 */
export function createAppRouter(): Router {
  const router = createRouter({ history: createWebHistory('/'), routes })
  installSessionRouting(router)
  installRouteGuard(router)
  return router
}

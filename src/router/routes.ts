import type { RouteLocationGeneric, RouteRecordRaw } from 'vue-router'
import { FEATURES, type ScreenLoader } from '@/frame/features'
import './meta'
import { SETTINGS_PAGES, type SettingsPage } from './settingsPages'

/** The frame that hosts every business screen and settings page. */
export const SHOP_ROUTE = 'shop'
/** Any path no route knows. */
export const UNMATCHED_ROUTE = 'unmatched'

const SETTINGS_SECTIONS: Readonly<Record<string, string>> = {
  departments: '/organization',
  employees: '/organization',
  'dictionary-items': '/platforms',
  games: '/games',
  'game-servers': '/game-servers',
}

function firstText(value: unknown): string | undefined {
  const first: unknown = Array.isArray(value) ? value[0] : value
  return typeof first === 'string' ? first : undefined
}

/** The old settings address `/settings?section=…` leads to the page of that section. */
export function settingsSectionPath(section: unknown): string {
  const name = firstText(section)
  if (name === undefined) return '/settings/profile'
  return Object.hasOwn(SETTINGS_SECTIONS, name) ? SETTINGS_SECTIONS[name] : '/games'
}

function settingsRedirect(to: RouteLocationGeneric) {
  return { path: settingsSectionPath(to.query.section), query: {}, hash: to.hash }
}

function settingsRoute(page: Omit<SettingsPage, 'screen'>, screen: ScreenLoader): RouteRecordRaw {
  return {
    path: page.path.slice(1),
    component: screen,
    meta: {
      settings: true,
      hub: page.hub,
      title: page.title,
      workspaces: page.workspaces,
      permission: page.policy,
    },
  }
}

// Only pages that exist get a route; an address of any other leads to the home path.
const settingsRoutes: RouteRecordRaw[] = SETTINGS_PAGES.flatMap(({ screen, ...page }) =>
  screen ? [settingsRoute(page, screen)] : [],
)

export const routes: RouteRecordRaw[] = [
  // The desktop shell opens the embedded start page by its file name.
  {
    path: '/index.html',
    redirect: (to) => ({ path: '/', query: to.query, hash: to.hash }),
  },
  {
    path: '/',
    name: SHOP_ROUTE,
    component: () => import('@/frame/ShopLayout.vue'),
    children: [
      { path: '', name: 'shop-home', redirect: '/workbench' },
      { path: 'platform-users', redirect: '/users' },
      { path: 'platform-roles', redirect: '/settings/roles' },
      { path: 'profile', redirect: '/settings/profile' },
      { path: 'settings/users', redirect: '/users' },
      { path: 'settings/tenants', redirect: '/tenants' },
      { path: 'settings', redirect: settingsRedirect },
      ...settingsRoutes,
      ...FEATURES.frameRoutes,
    ],
  },
  ...FEATURES.routes,
  {
    path: '/:pathMatch(.*)*',
    name: UNMATCHED_ROUTE,
    component: () => import('@/signin/views/NoAccessView.vue'),
  },
]

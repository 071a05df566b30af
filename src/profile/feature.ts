import type { RouteRecordRaw } from 'vue-router'
import {
  defineFeature,
  type ScreenLoader,
  type SettingsPageSpec,
} from '@/frame/features/defineFeature'

/** A settings page together with its screen. */
type PersonalPage = SettingsPageSpec & { screen: ScreenLoader }

// Every signed-in user's own pages, in both workspaces, without a permission.
// prettier-ignore
const PERSONAL_PAGES: readonly PersonalPage[] = [
  { hub: 'personal', path: '/settings/profile', title: '我的资料', workspaces: ['tenant', 'platform'], policy: {}, sort: 1, screen: () => import('./views/ProfileView.vue') },
  { hub: 'personal', path: '/settings/security', title: '安全', workspaces: ['tenant', 'platform'], policy: {}, sort: 2, screen: () => import('./views/SecurityView.vue') },
  { hub: 'personal', path: '/settings/devices', title: '登录记录', workspaces: ['tenant', 'platform'], policy: {}, sort: 3, screen: () => import('./views/DevicesView.vue') },
]

// The frame's settings routes draw a placeholder; these routes of the same paths take
// precedence (a case-sensitive match ranks above it) and draw the pages themselves.
const PERSONAL_ROUTES: RouteRecordRaw[] = PERSONAL_PAGES.map((page) => ({
  path: page.path.slice(1),
  component: page.screen,
  sensitive: true,
  meta: {
    settings: true,
    hub: page.hub,
    title: page.title,
    workspaces: page.workspaces,
    permission: page.policy,
  },
}))

export default defineFeature({
  settingsPages: PERSONAL_PAGES,
  frameRoutes: PERSONAL_ROUTES,
})

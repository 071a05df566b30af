import { defineFeature, type SettingsPageSpec } from '@/frame/features/defineFeature'

// Every signed-in user's own pages, in both workspaces, without a permission.
// prettier-ignore
const PERSONAL_PAGES: readonly SettingsPageSpec[] = [
  { hub: 'personal', path: '/settings/profile', title: '我的资料', workspaces: ['tenant', 'platform'], policy: {}, sort: 1, screen: () => import('./views/ProfileView.vue') },
  { hub: 'personal', path: '/settings/security', title: '安全', workspaces: ['tenant', 'platform'], policy: {}, sort: 2, screen: () => import('./views/SecurityView.vue') },
  { hub: 'personal', path: '/settings/devices', title: '登录记录', workspaces: ['tenant', 'platform'], policy: {}, sort: 3, screen: () => import('./views/DevicesView.vue') },
]

export default defineFeature({
  settingsPages: PERSONAL_PAGES,
})

import type { Workspace } from '@/client/session'
import type { AccessPolicy } from './screens'

export type SettingsHubId = 'organization' | 'system' | 'personal'

export interface SettingsHub {
  id: SettingsHubId
  title: string
}

/** A settings page: a tab of its hub, registered as a fixed route. */
export interface SettingsPage {
  path: string
  title: string
  hub: SettingsHubId
  workspaces: readonly Workspace[]
  policy: AccessPolicy
}

/** The settings hubs, in the order the workbench shows them. */
export const SETTINGS_HUBS: readonly SettingsHub[] = [
  { id: 'organization', title: '组织管理' },
  { id: 'system', title: '系统设置' },
  { id: 'personal', title: '个人中心' },
]

const TENANT: readonly Workspace[] = ['tenant']
const PLATFORM: readonly Workspace[] = ['platform']
const BOTH: readonly Workspace[] = ['tenant', 'platform']

/** Every settings page, hub by hub, in tab order. */
// prettier-ignore
export const SETTINGS_PAGES: readonly SettingsPage[] = [
  { hub: 'organization', path: '/settings/company', title: '公司信息', workspaces: TENANT, policy: { tenant: 'company.view' } },
  { hub: 'organization', path: '/organization', title: '部门与员工', workspaces: TENANT, policy: { tenant: 'departments.view' } },
  { hub: 'organization', path: '/users', title: '用户管理', workspaces: PLATFORM, policy: { platform: 'platform.users.view' } },
  { hub: 'organization', path: '/settings/roles', title: '角色管理', workspaces: BOTH, policy: { tenant: 'roles.manage', platform: 'platform.roles.view' } },
  { hub: 'organization', path: '/settings/business', title: '业务配置', workspaces: TENANT, policy: { tenant: 'company.view' } },
  { hub: 'system', path: '/settings/dictionaries', title: '业务字典', workspaces: TENANT, policy: { tenant: 'dictionary-items.view' } },
  { hub: 'system', path: '/settings/platform-profile', title: '平台设置', workspaces: PLATFORM, policy: { platform: 'platform.settings.view' } },
  { hub: 'system', path: '/settings/platform', title: '全局设置', workspaces: PLATFORM, policy: { platform: 'platform.settings.view' } },
  { hub: 'system', path: '/settings/api-keys', title: 'API 密钥', workspaces: PLATFORM, policy: { platform: 'platform.api-keys.view' } },
  { hub: 'system', path: '/settings/selection', title: '选号页', workspaces: TENANT, policy: { tenant: 'company.view' } },
  { hub: 'system', path: '/settings/reports', title: '报表推送', workspaces: BOTH, policy: { tenant: 'dashboard.view', platform: 'platform.settings.view' } },
  { hub: 'personal', path: '/settings/profile', title: '我的资料', workspaces: BOTH, policy: {} },
  { hub: 'personal', path: '/settings/security', title: '安全', workspaces: BOTH, policy: {} },
  { hub: 'personal', path: '/settings/devices', title: '登录记录', workspaces: BOTH, policy: {} },
]

export function settingsPage(path: string): SettingsPage | undefined {
  return SETTINGS_PAGES.find((page) => page.path === path)
}

export function hubPages(hub: SettingsHubId): SettingsPage[] {
  return SETTINGS_PAGES.filter((page) => page.hub === hub)
}

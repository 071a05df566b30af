import type { Workspace } from '@/client/session'
import type { ComponentKey } from '@/client/router/screens'

export type MenuEntryType = 'group' | 'submenu' | 'tabs' | 'item' | 'separator'

/** One entry of the fixed menu table; items lead to a business screen. */
export interface MenuEntry {
  /** The workspace and the key joined by a dot, for example `tenant.accounts`. */
  id: string
  workspace: Workspace
  /** Id of the parent entry (same form); empty at the top level. */
  parentId: string
  type: MenuEntryType
  label: string
  /** Route path (items only). */
  path?: string
  /** The screen and its access policy (items only). */
  component?: ComponentKey
  icon?: string
  sort: number
}

type Row = [
  key: string,
  workspace: Workspace,
  parent: string,
  type: MenuEntryType,
  label: string,
  path: string,
  component: ComponentKey | '',
  sort: number,
]

// prettier-ignore
const ROWS: readonly Row[] = [
  ['tenant-group', 'platform', '', 'group', '租户运营', '', '', 1],
  ['tenants', 'platform', 'tenant-group', 'item', '租户管理', '/tenants', 'tenants', 1],
  ['platform-accounts', 'platform', 'tenant-group', 'item', '租户账号', '/platform-accounts', 'platform-accounts', 2],
  ['tenant-tasks', 'platform', 'tenant-group', 'item', '租户任务', '/tenant-tasks', 'tenant-tasks', 3],
  ['business-management', 'platform', '', 'group', '平台资料', '', '', 2],
  ['game-catalog', 'platform', 'business-management', 'tabs', '游戏管理', '', '', 1],
  ['games', 'platform', 'game-catalog', 'item', '游戏列表', '/games', 'games', 1],
  ['game-servers', 'platform', 'game-catalog', 'item', '游戏区服', '/game-servers', 'game-servers', 3],
  ['platforms', 'platform', 'business-management', 'item', '交易平台', '/platforms', 'platforms', 2],
  ['system-management', 'platform', '', 'group', '系统', '', '', 7],
  ['ops-group', 'platform', 'system-management', 'submenu', '运维日志', '', '', 3],
  ['operation-logs', 'platform', 'ops-group', 'item', '操作日志', '/logs/operations', 'operation-logs', 1],
  ['slow-sql', 'platform', 'ops-group', 'item', '慢 SQL', '/logs/slow-sql', 'slow-sql', 2],
  ['slow-requests', 'platform', 'ops-group', 'item', '慢接口', '/logs/slow-requests', 'slow-requests', 3],
  ['platform-risk', 'platform', 'ops-group', 'item', '平台风控', '/logs/platform-risk', 'platform-risk', 4],
  ['platform-push', 'platform', 'ops-group', 'item', '通信日志', '/logs/platform-push', 'platform-push', 5],
  ['task-steps', 'platform', 'ops-group', 'item', '任务步骤', '/logs/task-steps', 'task-steps', 6],
  ['inventory-sync', 'platform', 'ops-group', 'item', '同步明细', '/logs/inventory-sync', 'inventory-sync', 7],
  ['store-sessions', 'platform', 'ops-group', 'item', '店铺会话', '/logs/store-sessions', 'store-sessions', 8],
  ['workbench', 'tenant', '', 'item', '工作台', '/workbench', 'workbench', 0],
  ['accounts', 'tenant', '', 'item', '账号管理', '/accounts', 'accounts', 1],
  ['tasks', 'tenant', '', 'item', '任务中心', '/tasks', 'tasks', 2],
  ['auto-pricing', 'tenant', '', 'item', '智能改价', '/auto-pricing', 'auto-pricing', 3],
  ['channel-accounts', 'tenant', '', 'item', '店铺管理', '/stores', 'channel-accounts', 4],
  ['selection', 'tenant', '', 'tabs', '选号管理', '', '', 5],
  ['selection-entries', 'tenant', 'selection', 'item', '访问入口', '/selection/entries', 'selection-entries', 1],
  ['selection-stats', 'tenant', 'selection', 'item', '访问统计', '/selection/stats', 'selection-stats', 2],
  ['statistics-report', 'tenant', '', 'item', '数据统计', '/statistics/report', 'statistics-report', 7],
]

function toEntry([key, workspace, parent, type, label, path, component, sort]: Row): MenuEntry {
  const entry: MenuEntry = {
    id: `${workspace}.${key}`,
    workspace,
    parentId: parent ? `${workspace}.${parent}` : '',
    type,
    label,
    sort,
  }
  if (path) entry.path = path
  if (component) entry.component = component
  return entry
}

/** The menu table of both workspaces, in table order (parents before their children). */
export const MENU_ENTRIES: readonly MenuEntry[] = Object.freeze(ROWS.map(toEntry))

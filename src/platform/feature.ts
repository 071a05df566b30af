import { defineAsyncComponent, type Component } from 'vue'
import {
  defineFeature,
  placeholderScreen,
  type BusinessScreen,
} from '@/frame/features/defineFeature'

const logs: BusinessScreen = {
  policy: { platform: 'platform.operation-logs.view' },
  screen: placeholderScreen,
}

export default defineFeature({
  // prettier-ignore
  menu: [
    ['tenant-group', 'platform', '', 'group', '租户运营', '', '', 1],
    ['tenants', 'platform', 'tenant-group', 'item', '租户管理', '/tenants', 'tenants', 1, 'building'],
    ['platform-accounts', 'platform', 'tenant-group', 'item', '租户账号', '/platform-accounts', 'platform-accounts', 2, 'box'],
    ['tenant-tasks', 'platform', 'tenant-group', 'item', '租户任务', '/tenant-tasks', 'tenant-tasks', 3, 'tasks'],
    ['system-management', 'platform', '', 'group', '系统', '', '', 7],
    ['ops-group', 'platform', 'system-management', 'submenu', '运维日志', '', '', 3, 'log'],
    ['operation-logs', 'platform', 'ops-group', 'item', '操作日志', '/logs/operations', 'operation-logs', 1],
    ['slow-sql', 'platform', 'ops-group', 'item', '慢 SQL', '/logs/slow-sql', 'slow-sql', 2],
    ['slow-requests', 'platform', 'ops-group', 'item', '慢接口', '/logs/slow-requests', 'slow-requests', 3],
    ['platform-risk', 'platform', 'ops-group', 'item', '平台风控', '/logs/platform-risk', 'platform-risk', 4],
    ['platform-push', 'platform', 'ops-group', 'item', '通信日志', '/logs/platform-push', 'platform-push', 5],
    ['task-steps', 'platform', 'ops-group', 'item', '任务步骤', '/logs/task-steps', 'task-steps', 6],
    ['inventory-sync', 'platform', 'ops-group', 'item', '同步明细', '/logs/inventory-sync', 'inventory-sync', 7],
    ['store-sessions', 'platform', 'ops-group', 'item', '店铺会话', '/logs/store-sessions', 'store-sessions', 8],
  ],
  screens: {
    tenants: { policy: { platform: 'platform.tenants.view' }, screen: placeholderScreen },
    'platform-accounts': {
      policy: { platform: 'platform.accounts.view' },
      screen: placeholderScreen,
    },
    'tenant-tasks': { policy: { platform: 'platform.tasks.view' }, screen: placeholderScreen },
    'operation-logs': logs,
    'slow-sql': { policy: { platform: 'platform.slow-sql.view' }, screen: placeholderScreen },
    'slow-requests': {
      policy: { platform: 'platform.slow-requests.view' },
      screen: placeholderScreen,
    },
    'platform-risk': logs,
    'platform-push': logs,
    'task-steps': logs,
    'inventory-sync': logs,
    'store-sessions': logs,
  },
  // prettier-ignore
  settingsPages: [
    { hub: 'organization', path: '/users', title: '用户管理', workspaces: ['platform'], policy: { platform: 'platform.users.view' }, sort: 3 },
    { hub: 'system', path: '/settings/platform-profile', title: '平台设置', workspaces: ['platform'], policy: { platform: 'platform.settings.view' }, sort: 2 },
    { hub: 'system', path: '/settings/platform', title: '全局设置', workspaces: ['platform'], policy: { platform: 'platform.settings.view' }, sort: 3, screen: () => import('@/platform/settings/PlatformSettingsView.vue') },
    { hub: 'system', path: '/settings/api-keys', title: 'API 密钥', workspaces: ['platform'], policy: { platform: 'platform.api-keys.view' }, sort: 4 },
  ],
  headerItems: [
    {
      slot: 'agent-status',
      component: defineAsyncComponent(
        () => import('@/platform/agents/AgentStatusButton.vue') as Promise<{ default: Component }>,
      ),
    },
  ],
})

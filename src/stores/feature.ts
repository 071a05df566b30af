import { defineAsyncComponent, type Component } from 'vue'
import { defineFeature, placeholderScreen } from '@/frame/features/defineFeature'

const tasksView = () => import('@/stores/tasks/TasksView.vue')

export default defineFeature({
  // prettier-ignore
  menu: [
    ['tasks', 'tenant', '', 'item', '任务中心', '/tasks', 'tasks', 2, 'tasks'],
    ['auto-pricing', 'tenant', '', 'item', '智能改价', '/auto-pricing', 'auto-pricing', 3, 'price'],
    ['channel-accounts', 'tenant', '', 'item', '店铺管理', '/stores', 'channel-accounts', 4, 'store'],
    ['selection', 'tenant', '', 'tabs', '选号管理', '', '', 5, 'eye'],
    ['selection-entries', 'tenant', 'selection', 'item', '访问入口', '/selection/entries', 'selection-entries', 1],
    ['selection-stats', 'tenant', 'selection', 'item', '访问统计', '/selection/stats', 'selection-stats', 2],
  ],
  screens: {
    tasks: { policy: { tenant: 'account.view' }, screen: tasksView },
    'auto-pricing': { policy: { tenant: 'auto-pricing.view' }, screen: placeholderScreen },
    'channel-accounts': {
      policy: { tenant: 'platforms.view' },
      screen: () => import('@/stores/channels/StoresView.vue'),
    },
    'selection-entries': { policy: { tenant: 'selection.view' }, screen: placeholderScreen },
    'selection-stats': { policy: { tenant: 'selection.view' }, screen: placeholderScreen },
  },
  // prettier-ignore
  settingsPages: [
    { hub: 'system', path: '/settings/selection', title: '选号页', workspaces: ['tenant'], policy: { tenant: 'company.view' }, sort: 5 },
  ],
  headerItems: [
    {
      slot: 'task-center',
      component: defineAsyncComponent(
        () => import('@/stores/tasks/TaskCenterHost.vue') as Promise<{ default: Component }>,
      ),
    },
  ],
})

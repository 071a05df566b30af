import { defineAsyncComponent, type Component } from 'vue'
import { defineFeature } from '@/frame/features/defineFeature'

export default defineFeature({
  // prettier-ignore
  menu: [
    ['accounts', 'tenant', '', 'item', '账号管理', '/accounts', 'accounts', 1, 'box'],
  ],
  screens: {
    accounts: {
      policy: { tenant: 'account.view' },
      screen: () => import('@/inventory/list/AccountsView.vue'),
    },
  },
  frameRoutes: [
    {
      path: 'account-entry',
      component: () => import('@/inventory/editor/AccountEntryView.vue'),
      meta: { workspaces: ['tenant'], permission: { tenant: 'account.create' } },
    },
  ],
  routes: [
    {
      path: '/m/upload/:token',
      name: 'phone-upload',
      component: () => import('@/inventory/phoneUpload/PhoneUploadView.vue'),
      meta: { public: true },
    },
  ],
  // The account entry is reachable from every page of the workbench (Alt+N).
  frameHosts: [
    defineAsyncComponent(
      () => import('@/inventory/editor/GlobalAccountEntry.vue') as Promise<{ default: Component }>,
    ),
  ],
})

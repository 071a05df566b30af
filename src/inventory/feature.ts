import { defineFeature, placeholderScreen } from '@/frame/features/defineFeature'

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
      component: placeholderScreen,
      meta: { workspaces: ['tenant'], permission: { tenant: 'account.create' } },
    },
  ],
  routes: [
    {
      path: '/m/upload/:token',
      name: 'phone-upload',
      component: placeholderScreen,
      meta: { public: true },
    },
  ],
})

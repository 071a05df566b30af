import { defineFeature } from '@/frame/features/defineFeature'

export default defineFeature({
  routes: [
    {
      path: '/login',
      name: 'login',
      component: () => import('@/signin/views/LoginView.vue'),
    },
    {
      path: '/register',
      name: 'register',
      component: () => import('@/signin/views/RegisterView.vue'),
      meta: { public: true },
    },
    {
      path: '/select-workspace',
      component: () => import('@/signin/views/SelectWorkspaceView.vue'),
    },
    {
      path: '/change-initial-credentials',
      component: () => import('@/signin/views/ChangeInitialCredentialsView.vue'),
    },
    {
      path: '/no-access',
      component: () => import('@/signin/views/NoAccessView.vue'),
    },
  ],
})

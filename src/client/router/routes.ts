import type { RouteRecordRaw } from 'vue-router'
import './meta'

/** Fixed screens that establish the identity but not the menus. */
export const IDENTITY_ONLY_PATHS: ReadonlySet<string> = new Set([
  '/select-workspace',
  '/change-initial-credentials',
  '/no-access',
])

export const routes: RouteRecordRaw[] = [
  // The desktop shell opens the embedded start page by its file name.
  {
    path: '/index.html',
    redirect: (to) => ({ path: '/', query: to.query, hash: to.hash }),
  },
  {
    path: '/login',
    name: 'login',
    component: () => import('@/client/views/LoginView.vue'),
  },
  {
    path: '/register',
    name: 'register',
    component: () => import('@/client/views/RegisterView.vue'),
    meta: { public: true },
  },
  {
    path: '/select-workspace',
    component: () => import('@/client/views/SelectWorkspaceView.vue'),
  },
  {
    path: '/change-initial-credentials',
    component: () => import('@/client/views/ChangeInitialCredentialsView.vue'),
  },
  {
    path: '/no-access',
    component: () => import('@/client/views/NoAccessView.vue'),
  },
  {
    path: '/',
    name: 'shop',
    component: () => import('@/frame/ShopLayout.vue'),
    children: [
      { path: '', name: 'shop-home', redirect: '/workbench' },
      {
        path: ':pathMatch(.*)*',
        name: 'business-page',
        component: () => import('@/frame/PagePlaceholderView.vue'),
      },
    ],
  },
]

import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'
import { jsonResponse, mockFetch } from '@/test/fetch'

const toastError = vi.hoisted(() => vi.fn())
vi.mock('@/ui/toast', () => ({ notify: { error: toastError } }))
// The frame's mechanics are exercised on the whole menu table: here every screen still to be
// built counts as built (and shows the placeholder).
vi.mock('@/frame/features/defineFeature', async (original) => ({
  ...(await original<typeof import('@/frame/features/defineFeature')>()),
  isBuilt: () => true,
}))

import { AUTH_EXPIRED_EVENT } from '@/client/http'
import {
  resetBootstrapWiring,
  useIdentityStore,
  useSessionBootstrap,
  type Identity,
} from '@/client/session'
import {
  installAuthExpiryHandler,
  installRouteGuard,
  installSessionRouting,
  routes,
  safeRedirect,
  useMenuRegistry,
  visibleMenuEntries,
  type ComponentKey,
} from './index'
import type { MenuEntry } from '@/frame/navigation'

const tenantAdmin: Identity = { username: 'boss', isAdmin: true, roles: [], workspace: 'tenant' }
const tenantWith = (...permissions: string[]): Identity => ({
  username: 'clerk',
  isAdmin: false,
  roles: [],
  workspace: 'tenant',
  permissions,
})
const platformWith = (...permissions: string[]): Identity => ({
  username: 'op',
  isAdmin: false,
  roles: [],
  workspace: 'platform',
  permissions,
})
const superAdmin: Identity = { username: 'root', isAdmin: false, roles: [], isSuperAdmin: true }
const PLATFORM_ENTRY = { workspace: 'platform', tenantId: '', roleName: '运营', mode: 'normal' }
const TENANT_ENTRY = { workspace: 'tenant', tenantId: 't1', tenantName: '星河', mode: 'normal' }

interface Service {
  me: Identity | { status: number; message?: string } | 'unreachable'
  workspaces?: unknown[] | number
}

function serve(service: Service) {
  return mockFetch(({ url }) => {
    if (url.endsWith('/auth/me')) {
      const { me } = service
      if (me === 'unreachable') return Promise.reject(new TypeError('Failed to fetch'))
      if ('status' in me)
        return jsonResponse({ message: me.message ?? '登录已失效，请重新登录' }, me.status)
      return jsonResponse(me)
    }
    if (url.endsWith('/auth/workspaces')) {
      const { workspaces = [] } = service
      return typeof workspaces === 'number'
        ? jsonResponse({ message: '登录已失效，请重新登录' }, workspaces)
        : jsonResponse({ items: workspaces })
    }
    return jsonResponse({})
  })
}

/** A router as the interface builds it, recording every target its guard is asked about. */
function appRouter(): { router: Router; asked: string[] } {
  const router = createRouter({ history: createMemoryHistory(), routes })
  const asked: string[] = []
  router.beforeEach((to) => {
    asked.push(to.path)
  })
  installSessionRouting(router)
  installRouteGuard(router)
  return { router, asked }
}

async function open(path: string, service: Service) {
  serve(service)
  const app = appRouter()
  await app.router.push(path)
  return { ...app, route: app.router.currentRoute.value }
}

beforeEach(() => {
  setActivePinia(createPinia())
  resetBootstrapWiring()
  toastError.mockClear()
})

describe('route guard', () => {
  it.each<[string, string, Identity, Record<string, string>?]>([
    ['/', '/workbench', tenantWith('dashboard.view', 'account.view')],
    ['/', '/accounts', tenantWith('account.view')],
    ['/', '/tenants', platformWith('platform.tenants.view', 'platform.users.view')],
    ['/', '/account-entry', tenantWith('account.create')],
    ['/', '/settings/company', tenantWith('company.view')],
    ['/', '/settings/profile', tenantWith()],
    ['/Accounts/', '/accounts', tenantAdmin],
    ['/foo', '/workbench', tenantAdmin],
    ['/tenants', '/workbench', tenantAdmin],
    ['/stores', '/accounts', tenantWith('account.view')],
    ['/settings/company', '/no-access', tenantWith('account.view')],
    ['/users', '/workbench', tenantAdmin],
    ['/settings?section=employees', '/organization', tenantAdmin],
    ['/settings?section=other', '/games', superAdmin],
    ['/settings', '/settings/profile', tenantAdmin],
    ['/settings/users', '/users', platformWith('platform.users.view')],
    ['/platform-roles', '/settings/roles', platformWith('platform.roles.view')],
    ['/games?section=game-servers&x=1', '/game-servers', superAdmin, { x: '1' }],
    ['/change-initial-credentials', '/workbench', tenantAdmin],
    ['/accounts?page=2#top', '/accounts', tenantAdmin, { page: '2' }],
    [
      '/accounts',
      '/change-initial-credentials',
      { ...tenantAdmin, mustChangeCredentials: true },
      { redirect: '/accounts' },
    ],
  ])('%s ends on %s', async (path, expected, me, query = {}) => {
    const { route } = await open(path, { me })
    expect(route.path).toBe(expected)
    expect(route.query).toEqual(query)
  })

  it('opens /accounts cold: registers the routes and re-navigates once, never via /no-access', async () => {
    const { calls } = serve({ me: tenantWith('account.view', 'dashboard.view') })
    const { router, asked } = appRouter()
    await router.push('/accounts')
    expect(router.currentRoute.value.name).toBe('menu:tenant.accounts')
    expect(asked).toEqual(['/accounts', '/accounts'])
    expect(calls.filter((call) => call.url.endsWith('/auth/me'))).toHaveLength(1)
    expect(useSessionBootstrap()).toMatchObject({ phase: 'ready', progress: 4 })
  })

  it('lets only the newest of two overlapping navigations complete', async () => {
    let answer!: () => void
    const me = tenantAdmin
    mockFetch(() => new Promise<Response>((resolve) => (answer = () => resolve(jsonResponse(me)))))
    const { router } = appRouter()
    const first = router.push('/accounts')
    const second = router.push('/stores')
    await vi.waitFor(() => expect(answer).toBeTypeOf('function'))
    answer()
    await Promise.all([first, second])
    expect(router.currentRoute.value.path).toBe('/stores')
  })

  it.each<[string, Service, string, Record<string, string>, number]>([
    [
      '401 without platform',
      { me: { status: 401 }, workspaces: 401 },
      '/login',
      { redirect: '/accounts' },
      0,
    ],
    [
      '401 with a platform entry',
      { me: { status: 401 }, workspaces: [PLATFORM_ENTRY, TENANT_ENTRY] },
      '/select-workspace',
      { redirect: '/accounts' },
      0,
    ],
    [
      '403 without platform',
      { me: { status: 403, message: '租户已停用' }, workspaces: [TENANT_ENTRY] },
      '/login',
      { redirect: '/accounts', unavailable: '1' },
      1,
    ],
  ])('a session refused with %s', async (_, service, path, query, toasts) => {
    const { route } = await open('/accounts', service)
    expect(route.path).toBe(path)
    expect(route.query).toEqual(query)
    expect(toastError).toHaveBeenCalledTimes(toasts)
  })

  it('lets the navigation pass when the service is unreachable', async () => {
    const { route } = await open('/accounts', { me: 'unreachable' })
    expect(route.path).toBe('/accounts')
    expect(useSessionBootstrap().phase).toBe('error')
  })

  it('sends the workspace choice to sign-in when the workspaces cannot be read', async () => {
    const { route } = await open('/select-workspace', { me: { status: 403 }, workspaces: 401 })
    expect(route.path).toBe('/login')
    expect(route.query).toEqual({ expired: '1' })
    const again = await open('/select-workspace', { me: tenantAdmin, workspaces: [TENANT_ENTRY] })
    expect(again.route.path).toBe('/select-workspace')
  })

  it('clears the registered menus and routes when the identity becomes someone else', async () => {
    const { router } = await open('/accounts', { me: tenantAdmin })
    expect(router.hasRoute('menu:tenant.accounts')).toBe(true)
    useIdentityStore().setIdentity({ ...tenantAdmin, tenantId: 'other' })
    expect(useMenuRegistry().registered).toBe(false)
    expect(router.hasRoute('menu:tenant.accounts')).toBe(false)
  })

  it('keeps a redirect only when it is a safe path of this interface', async () => {
    await open('/workbench', { me: tenantAdmin })
    const cases: Array<[unknown, string]> = [
      ['/accounts?page=2', '/accounts?page=2'],
      ['/settings/profile#devices', '/settings/profile#devices'],
      ['//evil.example/accounts', '/workbench'],
      ['/\\evil.example', '/workbench'],
      ['/accounts\\..', '/workbench'],
      ['https://evil.example/', '/workbench'],
      ['/tenants', '/workbench'],
      [['/accounts'], '/workbench'],
      [undefined, '/workbench'],
    ]
    for (const [redirect, expected] of cases) {
      expect([redirect, safeRedirect(tenantAdmin, redirect)]).toEqual([redirect, expected])
    }
  })
})

describe('session expiry', () => {
  it('sends an expired session to sign-in once, however many events arrive', async () => {
    const { router } = await open('/stores?tab=2', { me: tenantAdmin, workspaces: 401 })
    const stop = installAuthExpiryHandler(router)
    const replace = vi.spyOn(router, 'replace')
    window.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
    window.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/login'))
    expect(replace).toHaveBeenCalledTimes(1)
    expect(router.currentRoute.value.query).toEqual({ redirect: '/stores?tab=2', expired: '1' })
    expect(useIdentityStore().identity.username).toBe('')

    window.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
    await Promise.resolve()
    expect(replace).toHaveBeenCalledTimes(1)
    stop()
  })

  it('sends a platform-capable user to the workspace choice', async () => {
    const service: Service = { me: tenantAdmin, workspaces: [PLATFORM_ENTRY, TENANT_ENTRY] }
    const { router } = await open('/accounts', service)
    const stop = installAuthExpiryHandler(router)
    window.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/select-workspace'))
    expect(router.currentRoute.value.query).toEqual({ redirect: '/accounts' })
    stop()
  })
})

describe('visible menu entries', () => {
  const ids = (identity: Identity) => visibleMenuEntries(identity).map((entry) => entry.id)

  it.each<[string, Identity, string[]]>([
    [
      'a log reader',
      platformWith('platform.operation-logs.view'),
      [
        'platform.system-management',
        'platform.ops-group',
        'platform.operation-logs',
        'platform.platform-risk',
        'platform.platform-push',
        'platform.task-steps',
        'platform.inventory-sync',
        'platform.store-sessions',
      ],
    ],
    [
      'a selection viewer',
      tenantWith('selection.view'),
      ['tenant.selection', 'tenant.selection-entries', 'tenant.selection-stats'],
    ],
    [
      'a catalogue viewer',
      platformWith('platform.catalog.view'),
      ['platform.business-management', 'platform.game-catalog', 'platform.game-servers'],
    ],
  ])('%s', (_, identity, expected) => {
    expect(ids(identity)).toEqual(expected)
  })

  it('keeps a top-level separator only between two visible entries', () => {
    const entry = (key: string, type: MenuEntry['type'], component?: ComponentKey): MenuEntry => ({
      id: `tenant.${key}`,
      workspace: 'tenant',
      parentId: '',
      type,
      label: key,
      sort: 0,
      ...(component ? { path: `/${component}`, component } : {}),
    })
    const entries = [
      entry('lead', 'separator'),
      entry('accounts', 'item', 'accounts'),
      entry('between', 'separator'),
      entry('hidden', 'item', 'statistics-report'),
      entry('tail', 'separator'),
      entry('tasks', 'item', 'tasks'),
      entry('end', 'separator'),
    ]
    expect(visibleMenuEntries(tenantWith('account.view'), entries).map((e) => e.id)).toEqual([
      'tenant.accounts',
      'tenant.between',
      'tenant.tail',
      'tenant.tasks',
    ])
  })

  it('gives the super administrator every platform entry', () => {
    expect(ids(superAdmin)).toHaveLength(19)
  })
})

import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { fireEvent, screen, waitFor, within } from '@testing-library/vue'
import { jsonResponse, mockFetch } from '@/test/fetch'
import { renderRoute } from '@/test/app'
import { FEATURES } from '@/frame/features'
import type { Identity } from '@/client/session'
import { SETTINGS_PAGES, visibleMenuEntries, workspaceHasScreens } from './index'

// What the features declare but have not built yet is offered nowhere: these tests run on the
// real feature folders, not on stand-ins.
vi.mock('@/ui/toast', () => ({ notify: { error: vi.fn(), success: vi.fn(), dismiss: vi.fn() } }))
vi.mock('@/inventory/list/AccountsView.vue', () => ({
  default: defineComponent(() => () => h('h1', '账号管理')),
}))
vi.mock('@/stores/channels/StoresView.vue', () => ({
  default: defineComponent(() => () => h('h1', '店铺管理')),
}))
vi.mock('@/stores/tasks/TasksView.vue', () => ({
  default: defineComponent(() => () => h('h1', '任务中心')),
}))
vi.mock('@/catalog/games/GamesView.vue', () => ({
  default: defineComponent(() => () => h('h1', '游戏管理')),
}))
vi.mock('@/catalog/platforms/PlatformsView.vue', () => ({
  default: defineComponent(() => () => h('h1', '交易平台')),
}))
// Nor the frame's own tools, which load on their own after the test would have ended.
vi.mock('@/inventory/editor/GlobalAccountEntry.vue', () => ({
  __esModule: true,
  default: defineComponent(() => () => null),
}))
vi.mock('@/stores/tasks/TaskCenterHost.vue', () => ({
  __esModule: true,
  default: defineComponent(() => () => null),
}))

const ALL_TENANT_KEYS = [
  'dashboard.view',
  'account.view',
  'account.create',
  'platforms.view',
  'auto-pricing.view',
  'selection.view',
  'statistics.view',
  'company.view',
  'departments.view',
  'roles.manage',
  'dictionary-items.view',
]
const tenantAdmin: Identity = {
  username: 'boss',
  isAdmin: true,
  roles: [],
  workspace: 'tenant',
  tenantId: 't1',
  permissions: ALL_TENANT_KEYS,
}
const recorder: Identity = { ...tenantAdmin, isAdmin: false, permissions: ['account.create'] }
const superAdmin: Identity = {
  username: 'root',
  isAdmin: false,
  roles: ['super_admin'],
  isSuperAdmin: true,
  workspace: 'platform',
  canSwitchWorkspace: false,
}

function serve(me: Identity, workspaces: unknown[] = []) {
  return mockFetch(({ url }) => {
    if (url.endsWith('/auth/me')) return jsonResponse(me)
    if (url.endsWith('/auth/workspaces')) return jsonResponse({ items: workspaces })
    return jsonResponse({})
  })
}

const unbuilt = FEATURES.menu.filter(
  (entry) => entry.type === 'item' && !FEATURES.screens[entry.component!]?.screen,
)

beforeEach(() => setActivePinia(createPinia()))

describe('screens still to be built', () => {
  it('leave no menu entry, and no group or tab set emptied by them', () => {
    expect(unbuilt.length).toBeGreaterThan(0)
    for (const identity of [tenantAdmin, superAdmin]) {
      const entries = visibleMenuEntries(identity)
      const ids = new Set(entries.map((entry) => entry.id))
      for (const entry of unbuilt) expect(ids.has(entry.id), entry.id).toBe(false)
      for (const parent of entries.filter((entry) => entry.type !== 'item')) {
        const children = entries.filter((entry) => entry.parentId === parent.id)
        expect(children.length, parent.id).toBeGreaterThan(0)
      }
    }
  })

  it.each([
    ...unbuilt.filter((entry) => entry.workspace === 'tenant').map((entry) => entry.path!),
    ...SETTINGS_PAGES.filter((page) => !page.screen).map((page) => page.path),
    '/',
  ])('the typed address %s leads to the first built screen', async (path) => {
    serve(tenantAdmin)
    const { router } = await renderRoute(path)
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/accounts'))
    expect(await screen.findByRole('heading', { name: '账号管理' })).toBeTruthy()
  })

  it('leave the sidebar with the built screens only and the menus without dead entries', async () => {
    serve({ ...recorder, permissions: [...ALL_TENANT_KEYS] })
    await renderRoute('/accounts')
    const nav = await screen.findByRole('navigation')
    expect(
      within(nav)
        .getAllByRole('link')
        .map((link) => link.textContent?.trim()),
    ).toEqual(['账号管理', '任务中心', '店铺管理', '组织管理', '个人中心'])
    // No link to the workbench from the brand, no settings pages not built in the user menu.
    expect(screen.getByTestId('company-brand').tagName).toBe('SPAN')
    await fireEvent.keyDown(screen.getByRole('button', { name: '用户菜单' }), { key: 'Enter' })
    const items = await screen.findAllByRole('menuitem')
    expect(items.map((item) => item.textContent?.trim())).toEqual(['我的资料', '设置', '退出登录'])
  })

  it('take a recorder, who may only enter accounts, to the entry page', async () => {
    serve(recorder)
    const { router } = await renderRoute('/')
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/account-entry'))
  })
})

describe('the operator workspace', () => {
  it('is offered once its own pages exist', () => {
    expect(workspaceHasScreens('tenant')).toBe(true)
    expect(workspaceHasScreens('platform')).toBe(true)
  })

  it('takes the super administrator to the first built page instead of an empty page', async () => {
    serve(superAdmin)
    const { router } = await renderRoute('/')
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/games'))
    const nav = await screen.findByRole('navigation')
    expect(within(nav).queryByRole('link', { name: '账号管理' })).toBeNull()
  })
})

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
    '/account-entry',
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
    ).toEqual(['账号管理'])
    // No link to the workbench from the brand, no profile or settings pages in the user menu.
    expect(screen.getByTestId('company-brand').tagName).toBe('SPAN')
    await fireEvent.keyDown(screen.getByRole('button', { name: '用户菜单' }), { key: 'Enter' })
    const items = await screen.findAllByRole('menuitem')
    expect(items.map((item) => item.textContent?.trim())).toEqual(['退出登录'])
  })

  it('leave a recorder without the entry page on the no-access page, without "录入账号"', async () => {
    serve(recorder)
    const { router } = await renderRoute('/')
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/no-access'))
    expect(screen.queryByRole('link', { name: '录入账号' })).toBeNull()
    expect(screen.queryByRole('button', { name: '个人资料' })).toBeNull()
  })
})

describe('a workspace with nothing built', () => {
  it('is not offered', () => {
    expect(workspaceHasScreens('tenant')).toBe(true)
    expect(workspaceHasScreens('platform')).toBe(false)
  })

  it('shows the super administrator a page that says so, with the one way on', async () => {
    const calls = serve(superAdmin).calls
    const { router } = await renderRoute('/')
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/no-access'))
    expect(await screen.findByRole('heading', { name: '平台后台暂未开放' })).toBeTruthy()
    expect(screen.getByText(/平台后台的管理页面尚未上线/)).toBeTruthy()
    expect(screen.getAllByRole('button').map((button) => button.textContent?.trim())).toEqual([
      '退出登录',
    ])
    await fireEvent.click(screen.getByRole('button', { name: '退出登录' }))
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/login'))
    expect(calls.some((call) => call.url.endsWith('/auth/logout'))).toBe(true)
  })

  it('is left out of the switch of a tenant user who also has the platform', async () => {
    serve({ ...tenantAdmin, canSwitchWorkspace: true }, [
      { workspace: 'platform', tenantId: '', roleName: '运营', mode: 'normal' },
      { workspace: 'tenant', tenantId: 't1', tenantName: '星河', roleName: '店长', mode: 'normal' },
    ])
    await renderRoute('/accounts')
    await screen.findByRole('navigation')
    await waitFor(() => expect(screen.queryByText('正在加载身份')).toBeNull())
    expect(screen.queryByRole('button', { name: '返回平台后台' })).toBeNull()
    await fireEvent.keyDown(screen.getByRole('button', { name: '用户菜单' }), { key: 'Enter' })
    await fireEvent.click(await screen.findByRole('menuitem', { name: '切换身份' }))
    expect(await screen.findByText('暂无可切换身份')).toBeTruthy()
    expect(screen.queryByText('返回平台')).toBeNull()
  })
})

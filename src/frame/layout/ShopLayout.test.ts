import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, ref } from 'vue'
import { useRoute } from 'vue-router'
import { fireEvent, screen, waitFor, within } from '@testing-library/vue'
import { jsonResponse, mockFetch, type FetchCall } from '@/test/fetch'
import { renderRoute } from '@/test/app'
import { useIdentityStore, type Identity } from '@/client/session'

const toastError = vi.hoisted(() => vi.fn())
vi.mock('@/ui/toast', () => ({ notify: { error: toastError, success: vi.fn() } }))
// The frame's mechanics are exercised on the whole menu table: here every screen still to be
// built counts as built (and shows the placeholder).
vi.mock('@/frame/features/defineFeature', async (original) => ({
  ...(await original<typeof import('@/frame/features/defineFeature')>()),
  isBuilt: () => true,
}))

// Each screen counts clicks of its own, and can start a save that the test finishes.
const saves = vi.hoisted(() => ({ finish: null as null | (() => void) }))
vi.mock('@/frame/PagePlaceholderView.vue', async () => {
  const { usePendingSave } = await import('./pageActivity')
  const { useLeaveGuard } = await import('./leaveGuard')
  return {
    default: defineComponent(() => {
      const route = useRoute()
      const path = route.path
      const clicks = ref(0)
      const { run } = usePendingSave()
      const dirty = ref(false)
      useLeaveGuard(() => dirty.value)
      const save = () => run(() => new Promise<void>((resolve) => (saves.finish = resolve)))
      return () =>
        h('section', { 'data-testid': 'page', 'data-path': path }, [
          h('button', { onClick: () => clicks.value++ }, `${path} ${clicks.value}`),
          h('button', { onClick: save }, `保存 ${path}`),
          h('button', { onClick: () => (dirty.value = true) }, `改动 ${path}`),
        ])
    }),
  }
})
// Business screens that exist are replaced by the same stand-in.
vi.mock('@/inventory/list/AccountsView.vue', () => import('@/frame/PagePlaceholderView.vue'))
vi.mock('@/profile/views/ProfileView.vue', () => import('@/frame/PagePlaceholderView.vue'))
vi.mock('@/stores/channels/StoresView.vue', () => import('@/frame/PagePlaceholderView.vue'))
vi.mock('@/stores/tasks/TasksView.vue', () => import('@/frame/PagePlaceholderView.vue'))

import { frameHooks } from './frameHooks'
import { SIDEBAR_STATE_KEY } from './sidebarState'

const tenantClerk: Identity = {
  username: 'clerk',
  isAdmin: false,
  roles: [],
  workspace: 'tenant',
  tenantId: 't1',
  tenantName: '星河',
  permissions: ['dashboard.view', 'account.view', 'platforms.view', 'account.organize'],
}

interface Service {
  me: () => Identity
  workspaces?: unknown[]
  onCall?: (call: FetchCall) => void
}

function serve(service: Service) {
  return mockFetch((call) => {
    service.onCall?.(call)
    if (call.url.endsWith('/auth/me')) return jsonResponse(service.me())
    if (call.url.endsWith('/auth/workspaces'))
      return jsonResponse({ items: service.workspaces ?? [] })
    return jsonResponse({})
  })
}

beforeEach(() => {
  localStorage.clear()
  frameHooks.activeTaskCount = 0
  frameHooks.syncIssueCount = 0
  frameHooks.openQuickSearch = null
  frameHooks.openAccountEntry = null
})
afterEach(() => {
  saves.finish = null
})

const link = (name: string) => screen.getByRole('link', { name })

describe('the frame', () => {
  it('keeps a visited screen alive with its scroll position', async () => {
    serve({ me: () => tenantClerk })
    const { router } = await renderRoute('/accounts')
    await fireEvent.click(await screen.findByRole('button', { name: '/accounts 0' }))
    const area = screen.getByRole('main')
    area.scrollTop = 240
    await fireEvent.scroll(area)

    await fireEvent.click(link('店铺管理'))
    await screen.findByRole('button', { name: '/stores 0' })
    await fireEvent.click(link('账号管理'))
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/accounts'))
    expect(await screen.findByRole('button', { name: '/accounts 1' })).toBeTruthy()
    await waitFor(() => expect(area.scrollTop).toBe(240))
    expect(link('账号管理').getAttribute('aria-current')).toBe('page')
  })

  it('refuses navigation while a page saves, and lets it go after', async () => {
    serve({ me: () => tenantClerk })
    const { router } = await renderRoute('/accounts')
    await fireEvent.click(await screen.findByRole('button', { name: '保存 /accounts' }))
    await fireEvent.click(link('店铺管理'))
    await router.push('/stores')
    expect(router.currentRoute.value.path).toBe('/accounts')
    expect((screen.getByRole('button', { name: '用户菜单' }) as HTMLButtonElement).disabled).toBe(
      true,
    )

    saves.finish!()
    await waitFor(() =>
      expect((screen.getByRole('button', { name: '用户菜单' }) as HTMLButtonElement).disabled).toBe(
        false,
      ),
    )
    await router.push('/stores')
    expect(router.currentRoute.value.path).toBe('/stores')
  })

  it.each<[number, number, string[]]>([
    [0, 0, []],
    [150, 0, ['任务中心，150 个任务处理中']],
    [7, 120, ['任务中心，7 个任务处理中', '同步待处理，120 项']],
  ])('shows %i tasks and %i sync results', async (tasks, syncs, names) => {
    frameHooks.activeTaskCount = tasks
    frameHooks.syncIssueCount = syncs
    serve({ me: () => tenantClerk })
    await renderRoute('/accounts')
    const nav = await screen.findByRole('navigation')
    const named = [...nav.querySelectorAll('[aria-label]')].map((node) =>
      node.getAttribute('aria-label'),
    )
    expect(named).toEqual(names)
    if (tasks > 99) expect(within(nav).getByText('99+')).toBeTruthy()
  })

  it('remembers the collapsed sidebar', async () => {
    serve({ me: () => tenantClerk })
    await renderRoute('/accounts')
    await fireEvent.click(await screen.findByRole('button', { name: '切换侧边栏' }))
    expect(JSON.parse(localStorage.getItem(SIDEBAR_STATE_KEY)!)).toEqual({
      leading: true,
      trailing: false,
    })
    expect(screen.getByRole('complementary').dataset.collapsed).toBe('true')
  })

  it.each<[string, string[], boolean]>([
    ['a recorder who cannot see the inventory', ['account.create'], true],
    ['a clerk who sees the inventory', ['account.create', 'account.view'], false],
  ])('offers "录入账号" to %s', async (_, permissions, shown) => {
    serve({ me: () => ({ ...tenantClerk, permissions: [...permissions, 'platforms.view'] }) })
    await renderRoute('/stores')
    await screen.findByRole('navigation')
    expect(screen.queryByRole('link', { name: '录入账号' }) !== null).toBe(shown)
  })

  it('switches a tenant user back to the platform after confirmation', async () => {
    const platformUser: Identity = {
      ...tenantClerk,
      workspace: 'platform',
      tenantId: '',
      permissions: ['platform.tenants.view'],
    }
    let me: Identity = { ...tenantClerk, canSwitchWorkspace: true }
    const posted: unknown[] = []
    serve({
      me: () => me,
      workspaces: [
        { workspace: 'platform', tenantId: '', roleName: '运营', mode: 'normal' },
        {
          workspace: 'tenant',
          tenantId: 't1',
          tenantName: '星河',
          roleName: '店长',
          mode: 'normal',
        },
      ],
      onCall: (call) => {
        if (call.url.endsWith('/auth/tenant')) {
          posted.push(JSON.parse(String(call.init.body)))
          me = platformUser
        }
      },
    })
    const { router } = await renderRoute('/accounts')
    await fireEvent.click(await screen.findByRole('button', { name: '返回平台后台' }))
    const dialog = await screen.findByRole('dialog')
    expect(within(dialog).getByText('返回平台后台？')).toBeTruthy()
    expect(within(dialog).getByText('切换将关闭当前页面，未保存的修改将丢失')).toBeTruthy()
    await fireEvent.click(within(dialog).getByRole('button', { name: '返回平台' }))
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/tenants'))
    expect(posted).toEqual([{ tenantId: '' }])
  })

  it.each<[string, string, boolean]>([
    ['a settings page', '/settings/profile', true],
    ['a kept business screen', '/stores', false],
  ])('asks before leaving %s with unsaved changes', async (_, path, asked) => {
    serve({ me: () => tenantClerk })
    const { router } = await renderRoute(path)
    await fireEvent.click(await screen.findByRole('button', { name: `改动 ${path}` }))
    await router.push('/accounts')
    if (!asked) {
      expect(router.currentRoute.value.path).toBe('/accounts')
      return
    }
    expect(router.currentRoute.value.path).toBe(path)
    const dialog = await screen.findByRole('dialog', { name: '离开当前页面？' })
    await fireEvent.click(within(dialog).getByRole('button', { name: '确认' }))
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/accounts'))
  })

  it('lists and runs only the shortcuts whose action is plugged in; Ctrl+/ shows and hides them', async () => {
    serve({ me: () => ({ ...tenantClerk, permissions: ['account.view', 'account.create'] }) })
    await renderRoute('/accounts')
    await screen.findByRole('navigation')
    async function listedKeys(): Promise<(string | null)[]> {
      await fireEvent.keyDown(window, { key: '/', ctrlKey: true })
      const dialog = await screen.findByRole('dialog', { name: '快捷键' })
      expect(within(dialog).getByText('全局可用，输入框中也能使用')).toBeTruthy()
      const keys = within(dialog)
        .getAllByText(/^(Ctrl|Alt)\+/)
        .map((key) => key.textContent)
      await fireEvent.keyDown(window, { key: '/', ctrlKey: true })
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull())
      return keys
    }
    expect(await listedKeys()).toEqual(['Ctrl+/'])

    const search = vi.fn()
    frameHooks.openQuickSearch = search
    frameHooks.openAccountEntry = vi.fn()
    expect(await listedKeys()).toEqual(['Ctrl+K', 'Alt+N', 'Ctrl+/'])
    await fireEvent.keyDown(window, { key: 'k', ctrlKey: true })
    expect(search).toHaveBeenCalledOnce()
  })

  it.each<[string, number, string, number]>([
    ['signs out', 204, '/login', 0],
    ['stays signed in when sign-out fails', 500, '/accounts', 1],
  ])('%s from the user menu', async (_, status, path, toasts) => {
    toastError.mockClear()
    mockFetch(({ url }) => {
      if (url.endsWith('/auth/me')) return jsonResponse(tenantClerk)
      if (url.endsWith('/auth/logout')) {
        return status === 204 ? new Response(null, { status }) : jsonResponse({}, status)
      }
      return jsonResponse({})
    })
    const { router } = await renderRoute('/accounts')
    await fireEvent.keyDown(await screen.findByRole('button', { name: '用户菜单' }), {
      key: 'Enter',
    })
    await fireEvent.click(await screen.findByRole('menuitem', { name: '退出登录' }))
    await waitFor(() => expect(toastError).toHaveBeenCalledTimes(toasts))
    await waitFor(() => expect(router.currentRoute.value.path).toBe(path))
    expect(useIdentityStore().identity.username).toBe(toasts ? 'clerk' : '')
  })

  it('lists the tenants a platform user may enter, reloading on open', async () => {
    let reads = 0
    mockFetch(({ url }) => {
      if (url.endsWith('/auth/me')) {
        return jsonResponse({
          username: 'op',
          isAdmin: false,
          roles: [],
          workspace: 'platform',
          canSwitchWorkspace: true,
          permissions: ['platform.tenants.view'],
        })
      }
      if (url.endsWith('/auth/workspaces')) {
        reads++
        if (reads === 1) return jsonResponse({ message: '服务繁忙' }, 503)
        return jsonResponse({
          items: [
            { workspace: 'platform', tenantId: '', roleName: '运营', mode: 'normal' },
            {
              workspace: 'tenant',
              tenantId: 't1',
              tenantName: '星河',
              roleName: '店长',
              mode: 'normal',
            },
          ],
        })
      }
      return jsonResponse({})
    })
    await renderRoute('/tenants')
    const trigger = await screen.findByRole('button', { name: '切换身份' })
    expect(trigger.getAttribute('aria-description')).toBe('当前身份：平台后台')
    await waitFor(() => expect(reads).toBe(1))
    await fireEvent.keyDown(trigger, { key: 'Enter' })
    const menu = await screen.findByRole('menu')
    expect(within(menu).getByText('进入租户工作台')).toBeTruthy()
    await fireEvent.click(await within(menu).findByRole('menuitem', { name: '星河 店长' }))
    const dialog = await screen.findByRole('dialog', { name: '进入租户工作台？' })
    expect(within(dialog).getByRole('button', { name: '进入租户' })).toBeTruthy()
    expect(within(dialog).getByRole('button', { name: '取消' })).toBeTruthy()
    expect(reads).toBe(2)
  })
})

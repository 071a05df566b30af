import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { screen, waitFor } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { jsonResponse } from '@/test/fetch'
import { fakeService } from '@/test/service'
import { installShell } from '@/test/shell'
import { renderRoute } from '@/test/app'

const toast = vi.hoisted(() => ({ error: vi.fn(), success: vi.fn(), dismiss: vi.fn() }))
vi.mock('@/ui/toast', () => ({ notify: toast }))
// Signing in is under test, not the screen it leads to.
vi.mock('@/inventory/list/AccountsView.vue', () => import('@/frame/PagePlaceholderView.vue'))

import { REMEMBERED_ACCOUNTS_KEY } from '@/signin/rememberedAccounts'

const DAY = 24 * 60 * 60 * 1000
const tenantUser = { username: 'alice', isAdmin: true, roles: [], workspace: 'tenant' }

function remember(...names: string[]) {
  const expires = Date.now() + DAY
  localStorage.setItem(
    REMEMBERED_ACCOUNTS_KEY,
    JSON.stringify(names.map((username) => ({ username, expires }))),
  )
}

function alertTexts(): string[] {
  return screen.getAllByRole('alert').map((alert) => alert.textContent?.trim() ?? '')
}

function storedNames(): string[] {
  const text = localStorage.getItem(REMEMBERED_ACCOUNTS_KEY)
  return text ? (JSON.parse(text) as Array<{ username: string }>).map((a) => a.username) : []
}

beforeEach(() => {
  localStorage.clear()
  toast.error.mockClear()
})
afterEach(() => {
  vi.unstubAllGlobals()
  delete window.__LX_SHELL__
})

describe('sign-in screen', () => {
  it('checks the service first, and offers to reconnect when it does not answer', async () => {
    let up = false
    const service = fakeService({
      'GET /auth/status': () =>
        up ? jsonResponse({}) : jsonResponse({ message: '服务不可用' }, 503),
    })
    await renderRoute('/login')
    await screen.findByText('暂时无法连接服务，请重试')
    expect(screen.getByText('服务暂时无法连接')).toBeTruthy()
    expect(screen.queryByLabelText('登录账号')).toBeNull()

    up = true
    await userEvent.click(screen.getByRole('button', { name: '重新连接服务' }))
    await screen.findByLabelText('登录账号')
    expect(screen.getByText('服务连接正常')).toBeTruthy()
    expect(service.callsTo('GET', '/auth/status')).toHaveLength(2)
  })

  it('fills in the last name, keeps the password read-only until focus, and checks the form', async () => {
    fakeService({})
    remember('bob', 'carol')
    await renderRoute('/login?expired=1')
    const name = (await screen.findByLabelText('登录账号')) as HTMLInputElement
    const password = screen.getByLabelText('密码') as HTMLInputElement
    expect(screen.getByText('登录已失效，请重新登录')).toBeTruthy()
    expect(name.value).toBe('bob')
    expect(
      screen.getByRole('checkbox', { name: '记住账号（15 天）' }).getAttribute('aria-checked'),
    ).toBe('true')
    expect(password.readOnly).toBe(true)

    await userEvent.clear(name)
    await userEvent.click(screen.getByRole('button', { name: '登录' }))
    expect(alertTexts()).toContain('请输入登录账号')
    await userEvent.type(name, 'dave')
    await userEvent.click(screen.getByRole('button', { name: '登录' }))
    expect(alertTexts()).toContain('请输入密码')

    await userEvent.click(password)
    expect(password.readOnly).toBe(false)
    await userEvent.click(screen.getByRole('button', { name: '显示密码' }))
    expect(password.type).toBe('text')
    expect(screen.getByRole('button', { name: '隐藏密码' })).toBeTruthy()
  })

  it('offers the remembered names while typing; choosing one fills the field', async () => {
    fakeService({})
    remember('bob', 'carol', 'Carla')
    await renderRoute('/login')
    const name = (await screen.findByLabelText('登录账号')) as HTMLInputElement
    await userEvent.clear(name)
    await userEvent.type(name, 'CAR')
    const list = await screen.findByRole('listbox')
    expect(list.textContent).toContain('最近登录')
    expect(screen.getAllByRole('option').map((option) => option.textContent?.trim())).toEqual([
      'carol',
      'Carla',
    ])
    await userEvent.click(screen.getByRole('option', { name: 'Carla' }))
    expect(name.value).toBe('Carla')
    await waitFor(() => expect(screen.queryByRole('listbox')).toBeNull())
  })

  it.each([
    ['web', false],
    ['desktop', true],
  ])('signs in sealed as %s and goes to the redirect', async (client, inShell) => {
    if (inShell) installShell()
    remember('old')
    const service = fakeService({
      'POST /auth/login': {},
      'GET /auth/me': tenantUser,
    })
    const { router } = await renderRoute('/login?redirect=%2Faccounts%3Fpage%3D2')
    await userEvent.type(await screen.findByLabelText('登录账号'), '{Control>}a{/Control}alice')
    await userEvent.type(screen.getByLabelText('密码'), 'pass-1234')
    await userEvent.click(screen.getByRole('button', { name: '登录' }))

    await waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/accounts?page=2'))
    expect(await service.bodies('POST', '/auth/login')).toEqual([
      { password: 'pass-1234', rememberAccount: true, username: 'alice', client },
    ])
    expect(storedNames()).toEqual(['alice', 'old'])
    // The toasts of earlier failures end with the sign-in.
    expect(toast.dismiss).toHaveBeenCalled()
  })

  it('goes to the workspace choice for a user who must choose, passing the redirect on', async () => {
    fakeService({
      'POST /auth/login': {},
      'GET /auth/me': { ...tenantUser, hasWorkspaceChoice: true },
      'GET /auth/workspaces': { items: [] },
    })
    const { router } = await renderRoute('/login?redirect=%2Fstores')
    await userEvent.type(await screen.findByLabelText('登录账号'), 'alice')
    await userEvent.type(screen.getByLabelText('密码'), 'pass-1234')
    const rememberBox = screen.getByRole('checkbox', { name: '记住账号（15 天）' })
    expect(rememberBox.getAttribute('aria-checked')).toBe('false')
    await userEvent.click(screen.getByRole('button', { name: '登录' }))
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/select-workspace'))
    expect(router.currentRoute.value.query).toEqual({ redirect: '/stores' })
    expect(storedNames()).toEqual([])
  })

  it('shows a refused sign-in as a toast and clears the password', async () => {
    fakeService({
      'POST /auth/login': () =>
        jsonResponse({ code: 'UNAUTHENTICATED', message: '账号或密码错误' }, 401),
    })
    await renderRoute('/login')
    await userEvent.type(await screen.findByLabelText('登录账号'), 'alice')
    const password = screen.getByLabelText('密码') as HTMLInputElement
    await userEvent.type(password, 'wrong-pass')
    await userEvent.click(screen.getByRole('button', { name: '登录' }))
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith('账号或密码错误', expect.anything()),
    )
    expect(password.value).toBe('')
  })
})

import { beforeEach, describe, expect, it, vi } from 'vitest'
import { screen, waitFor } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { jsonResponse } from '@/test/fetch'
import { fakeService } from '@/test/service'
import { renderRoute } from '@/test/app'

const toast = vi.hoisted(() => ({ error: vi.fn(), success: vi.fn() }))
vi.mock('@/ui/toast', () => ({ notify: toast }))
vi.mock('@/inventory/list/AccountsView.vue', () => import('@/frame/PagePlaceholderView.vue'))

const chooser = { username: 'multi', isAdmin: true, roles: [], workspace: 'tenant', tenantId: 't1' }
const tenantEntry = (tenantId: string, tenantName: string, mode = 'normal') => ({
  workspace: 'tenant',
  tenantId,
  tenantName,
  roleName: '管理员',
  label: '',
  mode,
})

beforeEach(() => toast.error.mockClear())

describe('workspace choice', () => {
  it('switches to the chosen tenant even when no platform entry is listed', async () => {
    const service = fakeService({
      'GET /auth/me': chooser,
      'GET /auth/workspaces': { items: [tenantEntry('t1', '星河'), tenantEntry('t2', '北辰')] },
      'POST /auth/tenant': {},
    })
    const { router } = await renderRoute('/select-workspace?redirect=%2Faccounts')
    await userEvent.click(
      await screen.findByRole('button', { name: '进入租户工作台', description: /北辰/ }),
    )
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/accounts'))
    expect(await service.bodies('POST', '/auth/tenant')).toEqual([{ tenantId: 't2' }])
  })

  it('leaves out workspaces in maintenance, and enters the only one left', async () => {
    const service = fakeService({
      'GET /auth/me': chooser,
      'GET /auth/workspaces': {
        items: [tenantEntry('t9', '维护中', 'maintenance'), tenantEntry('t1', '星河')],
      },
      'POST /auth/tenant': {},
    })
    const { router } = await renderRoute('/select-workspace')
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/accounts'))
    expect(await service.bodies('POST', '/auth/tenant')).toEqual([{ tenantId: 't1' }])
  })

  it('reads the list again after a failed switch, and offers to read it after a failed read', async () => {
    let listFails = false
    fakeService({
      'GET /auth/me': chooser,
      'GET /auth/workspaces': () =>
        listFails
          ? jsonResponse({ message: '服务繁忙' }, 503)
          : jsonResponse({ items: [tenantEntry('t1', '星河'), tenantEntry('t2', '北辰')] }),
      'POST /auth/tenant': () => {
        listFails = true
        return jsonResponse({ code: 'FORBIDDEN', message: '租户维护中' }, 403)
      },
    })
    await renderRoute('/select-workspace')
    const [first] = await screen.findAllByRole('button', { name: '进入租户工作台' })
    await userEvent.click(first)
    await screen.findByRole('button', { name: '重新读取工作空间' })
    expect(toast.error).toHaveBeenCalledWith('租户维护中', expect.anything())
  })

  it('shows that nothing is offered', async () => {
    fakeService({
      'GET /auth/me': chooser,
      'GET /auth/workspaces': { items: [tenantEntry('t9', '维护中', 'maintenance')] },
    })
    await renderRoute('/select-workspace')
    await screen.findByText('暂无可用工作空间')
  })
})

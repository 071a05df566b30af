import { describe, expect, it, vi } from 'vitest'
import { screen, waitFor } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { fakeService } from '@/test/service'
import { renderRoute } from '@/test/app'

vi.mock('@/ui/toast', () => ({
  notify: { error: vi.fn(), success: vi.fn(), dismiss: vi.fn() },
}))
// The credentials change is under test, not the screen it leads to.
vi.mock('@/inventory/list/AccountsView.vue', () => import('@/frame/PagePlaceholderView.vue'))

const initial = { username: 'admin', isAdmin: true, roles: [], workspace: 'tenant' }

describe('first credentials', () => {
  it('refuses 25 Chinese characters, accepts 24 and goes on to the redirect', async () => {
    let me: Record<string, unknown> = { ...initial, mustChangeCredentials: true }
    const service = fakeService({
      'GET /auth/me': () => new Response(JSON.stringify(me)),
      'POST /auth/change-initial-credentials': () => {
        me = { ...initial, username: 'owner' }
        return new Response(null, { status: 204 })
      },
    })
    const { router } = await renderRoute('/accounts')
    expect(router.currentRoute.value.fullPath).toBe(
      '/change-initial-credentials?redirect=/accounts',
    )

    await userEvent.type(await screen.findByLabelText('新登录账号'), 'owner')
    await userEvent.type(screen.getByLabelText('新密码'), '密'.repeat(25))
    await userEvent.type(screen.getByLabelText('确认新密码'), '密'.repeat(25))
    await userEvent.click(screen.getByRole('button', { name: '保存并进入工作台' }))
    expect(screen.getByRole('alert').textContent).toContain('密码需为 8–72 字节')
    expect(service.callsTo('POST', '/auth/change-initial-credentials')).toHaveLength(0)

    await userEvent.clear(screen.getByLabelText('新密码'))
    await userEvent.clear(screen.getByLabelText('确认新密码'))
    await userEvent.type(screen.getByLabelText('新密码'), '密'.repeat(24))
    await userEvent.type(screen.getByLabelText('确认新密码'), '密'.repeat(24))
    await userEvent.click(screen.getByRole('button', { name: '保存并进入工作台' }))
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/accounts'))
    expect(await service.bodies('POST', '/auth/change-initial-credentials')).toEqual([
      { password: '密'.repeat(24), username: 'owner' },
    ])
  })
})

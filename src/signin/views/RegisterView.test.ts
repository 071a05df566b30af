import { describe, expect, it, vi } from 'vitest'
import { screen, waitFor } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { fakeService } from '@/test/service'
import { renderRoute } from '@/test/app'

const toast = vi.hoisted(() => ({ error: vi.fn(), success: vi.fn(), dismiss: vi.fn() }))
vi.mock('@/ui/toast', () => ({ notify: toast }))
vi.mock('@/inventory/list/AccountsView.vue', () => import('@/frame/PagePlaceholderView.vue'))

const profile = { name: '星河平台', phone: '400-100', registrationOpen: true }

describe('registration', () => {
  it('says so when registration is closed, with the contacts', async () => {
    fakeService({ 'GET /public/platform-profile': { ...profile, registrationOpen: false } })
    await renderRoute('/register')
    await screen.findByText('平台暂未开放注册，请联系平台开通账号')
    expect(screen.getByText('电话：400-100')).toBeTruthy()
  })

  it('registers, signs in without remembering and opens the home path', async () => {
    const service = fakeService({
      'GET /public/platform-profile': profile,
      'POST /public/register': {},
      'POST /auth/login': {},
      'GET /auth/me': { username: 'star.lee', isAdmin: true, roles: [], workspace: 'tenant' },
    })
    const { router } = await renderRoute('/register')
    const fill = async (label: string, text: string) =>
      userEvent.type(await screen.findByLabelText(label), text)
    await fill('公司名称', ' 星河游戏 ')
    await fill('联系人', '李雷')
    await fill('手机号', '12812345678')
    await fill('登录账号', 'star.lee')
    await fill('密码', 'secret-123')
    await fill('确认密码', 'secret-123')
    await userEvent.click(screen.getByRole('button', { name: '注册并登录' }))
    expect(screen.getByRole('alert').textContent).toContain('请输入 11 位手机号')

    await userEvent.clear(screen.getByLabelText('手机号'))
    await fill('手机号', '13812345678')
    await userEvent.click(screen.getByRole('button', { name: '注册并登录' }))
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/accounts'))
    expect(toast.success).toHaveBeenCalledWith('注册成功，正在进入工作台')
    expect(await service.bodies('POST', '/public/register')).toEqual([
      {
        companyName: '星河游戏',
        contactName: '李雷',
        password: 'secret-123',
        phone: '13812345678',
        username: 'star.lee',
      },
    ])
    expect(await service.bodies('POST', '/auth/login')).toEqual([
      { password: 'secret-123', rememberAccount: false, username: 'star.lee', client: 'web' },
    ])
  })
})

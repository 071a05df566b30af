import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen } from '@testing-library/vue'
import { createPinia, setActivePinia } from 'pinia'
import { useIdentityStore } from '@/client/session'
import type { Store } from '@/stores/api/channelAccounts'
import StoreLoginDialog from './StoreLoginDialog.vue'
import { LOGIN_POLL_MS } from './storeView'

const api = vi.hoisted(() => ({ listStores: vi.fn() }))
vi.mock('@/stores/api/channelAccounts', () => api)
const agents = vi.hoisted(() => ({
  fetchTenantAgent: vi.fn(),
  fetchPlatformAgent: vi.fn(),
  showAgentWindow: vi.fn(),
}))
vi.mock('@/platform/api/agents', () => agents)

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})
beforeEach(() => {
  api.listStores.mockReset()
  agents.fetchTenantAgent.mockReset().mockResolvedValue({ agent: null })
})

const STORE = {
  id: 's1',
  channelName: '螃蟹',
  storeName: '一店',
  notes: '',
  channelEnabled: true,
  enabled: true,
  connectionStatus: 'unverified',
  credentialBound: false,
  externalUserId: '',
} as Store

describe('login guide', () => {
  it('follows the store until it is signed in, then stops', async () => {
    vi.useFakeTimers()
    const pinia = createPinia()
    setActivePinia(pinia)
    useIdentityStore().setIdentity({
      username: 'clerk',
      isAdmin: false,
      roles: [],
      workspace: 'tenant',
      tenantId: 't1',
      permissions: ['platforms.view'],
    })
    const { emitted } = render(StoreLoginDialog, {
      props: { open: true, store: STORE },
      global: { plugins: [pinia] },
    })
    await vi.advanceTimersByTimeAsync(0)
    const dialog = screen.getByRole('dialog', { name: '登录一店' })
    expect(dialog.textContent).toContain('尚未有登录机上线')
    expect(dialog.textContent).toContain('在登录机「店铺登录」页找到「一店」')
    expect(dialog.textContent).toContain('请在编辑店铺中保存登录密码')

    api.listStores.mockRejectedValueOnce(new Error('503'))
    api.listStores.mockResolvedValueOnce([
      { ...STORE, connectionStatus: 'expired', loginError: '验证码错误' },
    ])
    await vi.advanceTimersByTimeAsync(2 * LOGIN_POLL_MS)
    expect(dialog.textContent).toContain('登录已失效，等待重新登录')
    expect(dialog.textContent).toContain('登录失败：验证码错误')
    expect(api.listStores).toHaveBeenCalledWith({}, true)

    api.listStores.mockResolvedValue([
      { ...STORE, connectionStatus: 'verified', externalUserId: 'u-77' },
    ])
    await vi.advanceTimersByTimeAsync(LOGIN_POLL_MS)
    expect(dialog.textContent).toContain('平台用户 ID u-77，现在可以用这个店铺上架了')
    expect(screen.getByRole('button', { name: '完成' })).toBeTruthy()
    expect(emitted().verified).toHaveLength(1)

    await vi.advanceTimersByTimeAsync(5 * LOGIN_POLL_MS)
    expect(api.listStores).toHaveBeenCalledTimes(3)
  })
})

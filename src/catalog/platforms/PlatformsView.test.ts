import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { createPinia, setActivePinia } from 'pinia'
import { useIdentityStore } from '@/client/session'
import PlatformsView from './PlatformsView.vue'

const channels = vi.hoisted(() => ({ listChannels: vi.fn(), setChannelEnabled: vi.fn() }))
vi.mock('@/catalog/api/channels', () => channels)
const accounts = vi.hoisted(() => ({
  listSyncAccounts: vi.fn(),
  createSyncAccount: vi.fn(),
  updateSyncAccount: vi.fn(),
  deleteSyncAccount: vi.fn(),
}))
vi.mock('@/catalog/api/syncAccounts', () => accounts)
const toasts = vi.hoisted(() => ({ success: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, error: vi.fn(), info: vi.fn(), warning: vi.fn(), dismiss: vi.fn() },
}))

afterEach(cleanup)
beforeEach(() => {
  for (const call of [...Object.values(channels), ...Object.values(accounts), toasts.success])
    call.mockReset()
  channels.listChannels.mockResolvedValue([
    { id: '1', code: 'pangxie', name: '螃蟹', enabled: true, loginUrl: 'https://px.example.com' },
    { id: '2', code: 'panzhi', name: '盼之', enabled: false, loginUrl: '' },
    { id: '3', code: 'other', name: '别家', enabled: true },
  ])
  accounts.listSyncAccounts.mockResolvedValue([
    {
      id: 'a1',
      channelCode: 'pangxie',
      enabled: true,
      connectionStatus: 'expired',
      loginAccountMasked: 'ad***in',
      notes: '主号',
    },
  ])
  channels.setChannelEnabled.mockResolvedValue(undefined)
})

async function renderView(...permissions: string[]) {
  const pinia = createPinia()
  setActivePinia(pinia)
  useIdentityStore().setIdentity({
    username: 'op',
    isAdmin: false,
    roles: [],
    workspace: 'platform',
    permissions: ['platform.channels.view', ...permissions],
  })
  render(PlatformsView, { global: { plugins: [pinia] } })
  await screen.findByText('https://px.example.com')
}

const rowOf = (name: string) => screen.getByText(name, { selector: 'div' }).closest('tr')!

describe('trading platforms', () => {
  it('shows each platform and its sync account to a viewer, without managing', async () => {
    await renderView()
    expect(rowOf('螃蟹').textContent).toContain('登录已失效')
    expect(rowOf('螃蟹').textContent).toContain('ad***in')
    expect(rowOf('螃蟹').textContent).toContain('已启用')
    expect(rowOf('盼之').textContent).toContain('未设置')
    expect(rowOf('盼之').textContent).toContain('已禁用')
    expect(rowOf('别家').textContent).toContain('不支持')
    expect(screen.queryByRole('switch')).toBeNull()
    expect(screen.queryByRole('button', { name: /同步账号$/ })).toBeNull()
  })

  it('opens a platform at once', async () => {
    const user = userEvent.setup()
    await renderView('platform.channels.manage')
    await user.click(screen.getByRole('switch', { name: '启用盼之' }))
    expect(screen.queryByRole('dialog')).toBeNull()
    expect(channels.setChannelEnabled).toHaveBeenCalledWith('panzhi', true)
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith('已启用盼之'))
    expect(channels.listChannels).toHaveBeenCalledTimes(2)
  })

  it('asks before closing a platform', async () => {
    const user = userEvent.setup()
    await renderView('platform.channels.manage')
    await user.click(screen.getByRole('switch', { name: '启用螃蟹' }))
    expect(channels.setChannelEnabled).not.toHaveBeenCalled()
    const confirm = await screen.findByRole('dialog', { name: '禁用螃蟹？' })
    expect(confirm.textContent).toContain(
      '禁用后所有商家不能新建或启用螃蟹店铺，也不能向螃蟹上架账号',
    )
    await user.click(within(confirm).getByRole('button', { name: '禁用' }))
    expect(channels.setChannelEnabled).toHaveBeenCalledWith('pangxie', false)
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith('已禁用螃蟹'))
  })
})

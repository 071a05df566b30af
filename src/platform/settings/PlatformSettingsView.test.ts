import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { createPinia, setActivePinia } from 'pinia'
import { useIdentityStore, type Identity } from '@/client/session'
import PlatformSettingsView from './PlatformSettingsView.vue'

const api = vi.hoisted(() => ({
  fetchRecentNavigationSettings: vi.fn(),
  saveRecentNavigationSettings: vi.fn(),
  fetchRenovateSettings: vi.fn(),
  saveRenovateSettings: vi.fn(),
  fetchSessionCheckSettings: vi.fn(),
  saveSessionCheckSettings: vi.fn(),
  fetchSyncSettings: vi.fn(),
  saveSyncSettings: vi.fn(),
  fetchCallbackSettings: vi.fn(),
  saveCallbackSettings: vi.fn(),
}))
vi.mock('@/platform/api/platformSettings', () => api)

const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, info: vi.fn(), warning: vi.fn(), dismiss: vi.fn() },
}))
const clipboard = vi.hoisted(() => ({ copyText: vi.fn() }))
vi.mock('@/ui/clipboard', () => clipboard)

afterEach(cleanup)

const SECRET = 'abcdefghijklmnopqrstuvwxyz012345'

beforeEach(() => {
  for (const call of [...Object.values(api), ...Object.values(toasts), clipboard.copyText]) {
    call.mockReset()
  }
  api.fetchRecentNavigationSettings.mockResolvedValue({ limit: 8 })
  api.fetchRenovateSettings.mockResolvedValue({
    delaySeconds: 15,
    batchGapMinutes: 0,
    accountGapSeconds: 0,
  })
  api.fetchSessionCheckSettings.mockResolvedValue({ intervalMinutes: 3 })
  api.fetchSyncSettings.mockResolvedValue({ intervalMinutes: 20 })
  api.fetchCallbackSettings.mockResolvedValue({
    url: 'https://cs.example.com/hook',
    secret: SECRET,
  })
  clipboard.copyText.mockResolvedValue(undefined)
})

function renderView(...permissions: string[]) {
  const pinia = createPinia()
  setActivePinia(pinia)
  const identity: Identity = {
    username: 'admin',
    isAdmin: false,
    roles: [],
    workspace: 'platform',
    permissions: ['platform.settings.view', ...permissions],
  }
  useIdentityStore().setIdentity(identity)
  render(PlatformSettingsView, { global: { plugins: [pinia] } })
}

const row = (title: string) => screen.getByRole('group', { name: title })

describe('platform settings page', () => {
  it('shows a failed row with a retry while the other rows load', async () => {
    api.fetchSyncSettings.mockRejectedValueOnce(new Error('503'))
    renderView('platform.settings.manage')
    await screen.findByText('每 3 分钟检查一次')
    const sync = row('同步间隔')
    expect(within(sync).getByText('暂时无法加载设置')).toBeTruthy()
    expect(within(sync).queryByRole('button', { name: '修改' })).toBeNull()

    api.fetchSyncSettings.mockResolvedValueOnce({ intervalMinutes: 45 })
    await userEvent.click(within(sync).getByRole('button', { name: '重新加载' }))
    await within(sync).findByText('45 分钟内只能同步一次')
    expect(within(sync).queryByRole('button', { name: '重新加载' })).toBeNull()
    expect(api.fetchSyncSettings).toHaveBeenCalledTimes(2)
  })

  it('saves a changed value and shows the answer, not the input', async () => {
    const user = userEvent.setup()
    api.saveSyncSettings.mockResolvedValue({ intervalMinutes: 31 })
    renderView('platform.settings.manage')
    await screen.findByText('20 分钟内只能同步一次')
    await user.click(within(row('同步间隔')).getByRole('button', { name: '修改' }))
    const dialog = await screen.findByRole('dialog', { name: '修改同步间隔' })
    const save = within(dialog).getByRole('button', { name: '保存' })
    const input = within(dialog).getByLabelText('间隔分钟数')
    expect((input as HTMLInputElement).value).toBe('20')
    expect((save as HTMLButtonElement).disabled).toBe(true)

    await user.clear(input)
    await user.type(input, '0')
    expect(within(dialog).getByText('最少 1 分钟')).toBeTruthy()
    expect((save as HTMLButtonElement).disabled).toBe(true)

    await user.clear(input)
    await user.type(input, '30')
    await user.click(save)
    expect(api.saveSyncSettings).toHaveBeenCalledWith({ intervalMinutes: 30 })
    await screen.findByText('31 分钟内只能同步一次')
    expect(toasts.success).toHaveBeenCalledWith('同步间隔已保存')
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull())
  })

  it('keeps the dialog open with the input when the save fails', async () => {
    const user = userEvent.setup()
    api.saveSessionCheckSettings.mockRejectedValue(new Error('400'))
    renderView('platform.settings.manage')
    await screen.findByText('每 3 分钟检查一次')
    await user.click(within(row('店铺登录巡检间隔')).getByRole('button', { name: '修改' }))
    const dialog = await screen.findByRole('dialog', { name: '修改巡检间隔' })
    const input = within(dialog).getByLabelText('间隔分钟数')
    await user.clear(input)
    await user.type(input, '5')
    await user.click(within(dialog).getByRole('button', { name: '保存' }))
    await waitFor(() => expect(api.saveSessionCheckSettings).toHaveBeenCalled())
    expect(screen.getByRole('dialog', { name: '修改巡检间隔' })).toBeTruthy()
    expect((input as HTMLInputElement).value).toBe('5')
    expect(toasts.success).not.toHaveBeenCalled()
    expect(screen.getByText('每 3 分钟检查一次')).toBeTruthy()
  })

  it('notes the removal only when lowering the recent-pages limit', async () => {
    const user = userEvent.setup()
    renderView('platform.settings.manage')
    await screen.findByText('每个工作身份保留 8 条记录')
    await user.click(within(row('最近访问')).getByRole('button', { name: '修改' }))
    const dialog = await screen.findByRole('dialog', { name: '修改最近访问' })
    const input = within(dialog).getByLabelText('保留数量')
    const note = /保存后将移除所有账号超出数量的较早记录/
    await user.clear(input)
    await user.type(input, '5')
    expect(within(dialog).getByText(note)).toBeTruthy()
    await user.clear(input)
    await user.type(input, '9')
    expect(within(dialog).queryByText(note)).toBeNull()
  })

  it('shows values but no "修改" without the manage permission', async () => {
    renderView()
    await screen.findByText('20 分钟内只能同步一次')
    await screen.findByText('https://cs.example.com/hook')
    expect(screen.queryAllByRole('button', { name: '修改' })).toHaveLength(0)
  })

  it('masks the signing secret and copies it whole', async () => {
    renderView('platform.settings.manage')
    const callback = await waitFor(() => {
      const found = row('客服系统回调')
      within(found).getByText('abcdefghi••••••••')
      return found
    })
    expect(callback.textContent).not.toContain(SECRET)
    await userEvent.click(within(callback).getByRole('button', { name: '复制' }))
    expect(clipboard.copyText).toHaveBeenCalledWith(SECRET)
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith('已复制签名密钥'))
  })

  it('saves an empty callback address and shows that nothing is pushed', async () => {
    const user = userEvent.setup()
    api.saveCallbackSettings.mockResolvedValue({ url: '', secret: SECRET })
    renderView('platform.settings.manage')
    await screen.findByText('https://cs.example.com/hook')
    await user.click(within(row('客服系统回调')).getByRole('button', { name: '修改' }))
    const dialog = await screen.findByRole('dialog', { name: '修改客服系统回调' })
    const input = within(dialog).getByLabelText('回调地址')
    const save = within(dialog).getByRole('button', { name: '保存' }) as HTMLButtonElement
    await user.clear(input)
    await user.type(input, 'ftp://cs.example.com')
    expect(within(dialog).getByText('须为 http 或 https 开头的完整网址')).toBeTruthy()
    expect(save.disabled).toBe(true)
    await user.clear(input)
    await user.click(save)
    expect(api.saveCallbackSettings).toHaveBeenCalledWith({ url: '', regenerateSecret: false })
    await screen.findByText('未配置，不推送')
    expect(toasts.success).toHaveBeenCalledWith('客服系统回调已保存')
  })
})

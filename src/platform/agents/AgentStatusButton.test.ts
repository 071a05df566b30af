import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { createPinia, setActivePinia } from 'pinia'
import { useIdentityStore, type Identity } from '@/client/session'
import type { AgentStatus } from '@/platform/api/agents'
import AgentStatusButton from './AgentStatusButton.vue'

const api = vi.hoisted(() => ({
  fetchTenantAgent: vi.fn(),
  fetchPlatformAgent: vi.fn(),
  showAgentWindow: vi.fn(),
}))
vi.mock('@/platform/api/agents', () => api)
const launcher = vi.hoisted(() => ({ url: '', startAgent: vi.fn(), openAgentDownload: vi.fn() }))
vi.mock('./agentLauncher', () => ({
  get agentDownloadUrl() {
    return launcher.url
  },
  startAgent: launcher.startAgent,
  openAgentDownload: launcher.openAgentDownload,
}))
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, info: vi.fn(), warning: vi.fn(), dismiss: vi.fn() },
}))

afterEach(cleanup)
beforeEach(() => {
  for (const call of [...Object.values(api), ...Object.values(toasts)]) call.mockReset()
  launcher.startAgent.mockReset()
  launcher.openAgentDownload.mockReset()
  launcher.url = ''
})

const ONLINE: AgentStatus = {
  agent: {
    online: true,
    deviceName: 'PC-01',
    userName: '小王',
    version: '2.1.0',
    checkedInAt: '2026-03-02T08:00:00Z',
    lastSeenAt: '2026-03-02T08:05:00Z',
  },
  required: true,
}
const tenantUser: Identity = {
  username: 'clerk',
  isAdmin: false,
  roles: [],
  workspace: 'tenant',
  tenantId: 't1',
  permissions: ['platforms.view'],
}
const catalogueOperator: Identity = {
  username: 'operator',
  isAdmin: false,
  roles: [],
  workspace: 'platform',
  permissions: ['platform.catalog.view'],
}

async function open(identity: Identity, name: RegExp) {
  const pinia = createPinia()
  setActivePinia(pinia)
  useIdentityStore().setIdentity(identity)
  render(AgentStatusButton, { global: { plugins: [pinia] } })
  const user = userEvent.setup()
  const button = await screen.findByRole('button', { name })
  await user.click(button)
  return { user, button }
}

describe('the header button of the login machine', () => {
  it('asks an online machine to show its window and names it in the toast', async () => {
    api.fetchTenantAgent.mockResolvedValue(ONLINE)
    api.showAgentWindow.mockResolvedValue(undefined)
    const { user } = await open(tenantUser, /^登录机\s*在线/)
    expect(screen.getByText('PC-01')).toBeTruthy()
    await user.click(screen.getByRole('button', { name: '显示登录机窗口' }))
    expect(api.showAgentWindow).toHaveBeenCalledTimes(1)
    await waitFor(() =>
      expect(toasts.success).toHaveBeenCalledWith('已通知「PC-01」显示登录机窗口'),
    )

    await user.click(screen.getByRole('button', { name: '在本机打开' }))
    expect(launcher.startAgent).toHaveBeenCalledTimes(1)
  })

  it('offers no "显示登录机窗口" to an operator who may not command the platform machine', async () => {
    api.fetchPlatformAgent.mockResolvedValue({ ...ONLINE, queued: false })
    await open(catalogueOperator, /^平台登录机\s*在线/)
    expect(screen.getByRole('button', { name: '在本机打开' })).toBeTruthy()
    expect(screen.queryByRole('button', { name: '显示登录机窗口' })).toBeNull()
  })

  it('after a failed read says so, marks nothing as alarming, and a refresh reads again', async () => {
    api.fetchTenantAgent.mockRejectedValueOnce(new Error('down'))
    const { user, button } = await open(tenantUser, /^登录机/)
    await screen.findByText('未能读取登录机状态，可点右上角刷新')
    expect(button.textContent).toContain('未知')
    expect(button.getAttribute('data-alarming')).toBeNull()

    api.fetchTenantAgent.mockResolvedValueOnce({ agent: null, required: true })
    await user.click(screen.getByRole('button', { name: '刷新登录机状态' }))
    await screen.findByText('尚未有登录机上线')
    expect(button.textContent).toContain('未上线')
    expect(button.getAttribute('data-alarming')).toBe('true')
    expect(screen.getByRole('alert').textContent).toContain('平台任务等待登录机上线后执行')
    await user.click(screen.getByRole('button', { name: '打开登录机' }))
    expect(launcher.startAgent).toHaveBeenCalledTimes(1)
  })

  it.each([
    ['no download address', '', false],
    ['a download address', 'https://example.com/agent', true],
  ])('with %s the download footer is shown: %s', async (_name, url, shown) => {
    launcher.url = url
    api.fetchTenantAgent.mockResolvedValue({ agent: null, required: false })
    const { user } = await open(tenantUser, /^登录机/)
    await screen.findByText('尚未有登录机上线')
    const download = screen.queryByRole('button', { name: '下载登录机' })
    expect(download !== null).toBe(shown)
    if (download) {
      expect(screen.getByText('本机未安装或打不开时')).toBeTruthy()
      await user.click(download)
      expect(launcher.openAgentDownload).toHaveBeenCalledTimes(1)
    }
  })

  it('is not drawn for a user who may not see the machine', () => {
    const pinia = createPinia()
    setActivePinia(pinia)
    useIdentityStore().setIdentity({ ...tenantUser, permissions: ['account.view'] })
    render(AgentStatusButton, { global: { plugins: [pinia] } })
    expect(screen.queryByRole('button')).toBeNull()
    expect(api.fetchTenantAgent).not.toHaveBeenCalled()
  })
})

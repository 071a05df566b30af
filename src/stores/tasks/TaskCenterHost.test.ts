import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, fireEvent, render, screen } from '@testing-library/vue'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { useIdentityStore } from '@/client/session'
import { frameHooks } from '@/frame/layout/frameHooks'
import TaskCenterHost from './TaskCenterHost.vue'
import { ACTIVE_COUNT_BUSY_MS, ACTIVE_COUNT_IDLE_MS } from './taskFeed'

const api = vi.hoisted(() => ({
  listPlatformTasks: vi.fn(),
  fetchTaskChanges: vi.fn(),
  countActiveTasks: vi.fn(),
}))
vi.mock('@/stores/api/platformTasks', async (original) => ({
  ...(await original<object>()),
  ...api,
}))
vi.mock('@/catalog/api/platforms', () => ({ loadPlatforms: () => Promise.resolve([]) }))

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})
beforeEach(() => {
  vi.useFakeTimers()
  for (const call of Object.values(api)) call.mockReset()
  api.listPlatformTasks.mockResolvedValue({
    items: [],
    total: 0,
    cursor: 1,
    waitingAgent: false,
    scheduled: 0,
  })
})

async function renderHost(workspace: 'tenant' | 'platform' = 'tenant') {
  const pinia = createPinia()
  setActivePinia(pinia)
  useIdentityStore().setIdentity({
    username: 'clerk',
    isAdmin: false,
    roles: [],
    workspace,
    tenantId: workspace === 'tenant' ? 't' : undefined,
    permissions: ['account.view'],
  })
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:p(.*)*', component: { render: () => null } }],
  })
  await router.push('/accounts')
  render(TaskCenterHost, { global: { plugins: [pinia, router] } })
  await vi.advanceTimersByTimeAsync(0)
  return router
}

describe('task center in the header', () => {
  it('reads the count every 15 s while tasks are active, every 60 s otherwise', async () => {
    api.countActiveTasks.mockResolvedValueOnce(3).mockResolvedValue(0)
    await renderHost()
    expect(screen.getByRole('button', { name: '任务中心，3 个进行中' })).toBeTruthy()
    expect(frameHooks.activeTaskCount).toBe(3)

    await vi.advanceTimersByTimeAsync(ACTIVE_COUNT_BUSY_MS)
    expect(api.countActiveTasks).toHaveBeenCalledTimes(2)
    expect(screen.getByRole('button', { name: '任务中心' })).toBeTruthy()
    await vi.advanceTimersByTimeAsync(ACTIVE_COUNT_IDLE_MS - 1)
    expect(api.countActiveTasks).toHaveBeenCalledTimes(2)
    await vi.advanceTimersByTimeAsync(1)
    expect(api.countActiveTasks).toHaveBeenCalledTimes(3)
  })

  it('opens the sheet on the active tasks', async () => {
    api.countActiveTasks.mockResolvedValue(0)
    await renderHost()
    await fireEvent.click(screen.getByRole('button', { name: '任务中心' }))
    await vi.advanceTimersByTimeAsync(0)
    expect(screen.getByRole('dialog', { name: '任务中心' })).toBeTruthy()
    expect(api.listPlatformTasks).toHaveBeenCalledWith({ pending: 1, page: 1, pageSize: 20 })
  })

  it('stays away from the operator workspace', async () => {
    await renderHost('platform')
    expect(screen.queryByRole('button', { name: '任务中心' })).toBeNull()
    expect(api.countActiveTasks).not.toHaveBeenCalled()
  })
})

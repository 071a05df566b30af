import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { useIdentityStore } from '@/client/session'
import { platformTask, taskItem } from './taskFixtures'
import TaskCenterPanel from './TaskCenterPanel.vue'

const api = vi.hoisted(() => ({
  listPlatformTasks: vi.fn(),
  fetchTaskChanges: vi.fn(),
  countActiveTasks: vi.fn(),
  fetchTaskDetail: vi.fn(),
  steerTask: vi.fn(),
  completeTaskItem: vi.fn(),
}))
vi.mock('@/stores/api/platformTasks', async (original) => ({
  ...(await original<object>()),
  ...api,
}))
vi.mock('@/catalog/api/platforms', () => ({ loadPlatforms: () => Promise.resolve([]) }))
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, info: vi.fn(), warning: vi.fn(), dismiss: vi.fn() },
}))

afterEach(cleanup)

const waitingTask = platformTask({
  counts: { 待人工: 1 },
  items: [taskItem({ status: '待人工', message: '需要人工处理' })],
})

beforeEach(() => {
  for (const call of Object.values(api)) call.mockReset()
  api.listPlatformTasks.mockResolvedValue({
    items: [waitingTask],
    total: 1,
    cursor: 3,
    waitingAgent: false,
    scheduled: 0,
  })
  api.countActiveTasks.mockResolvedValue(1)
  api.fetchTaskDetail.mockResolvedValue({ ...waitingTask, games: [] })
})

async function renderPanel(props: Record<string, unknown> = {}) {
  const pinia = createPinia()
  setActivePinia(pinia)
  useIdentityStore().setIdentity({
    username: 'clerk',
    isAdmin: false,
    roles: [],
    workspace: 'tenant',
    tenantId: 't',
    permissions: ['account.view', 'account.listing-create', 'account.listing-review'],
  })
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:p(.*)*', component: { render: () => null } }],
  })
  const view = render(TaskCenterPanel, { props, global: { plugins: [pinia, router] } })
  await screen.findByText('待人工 1', { exact: false })
  return view
}

describe('task center panel', () => {
  it('asks for the active view at first and applies an open request as the only filter', async () => {
    const view = await renderPanel()
    expect(api.listPlatformTasks).toHaveBeenLastCalledWith({ pending: 1, page: 1, pageSize: 20 })
    await view.rerender({ keyword: ' N001 ', openSeq: 1, view: 'all' })
    await vi.waitFor(() =>
      expect(api.listPlatformTasks).toHaveBeenLastCalledWith({
        keyword: 'N001',
        page: 1,
        pageSize: 20,
      }),
    )
  })

  it('refuses a blank manual completion and sends the trimmed number', async () => {
    await renderPanel()
    await userEvent.click(screen.getByRole('button', { name: /上架/ }))
    const item = await screen.findByText('需要人工处理')
    const line = item.closest('li') as HTMLElement
    await userEvent.click(within(line).getByRole('button', { name: '手动完成' }))
    const dialog = await screen.findByRole('dialog')
    await userEvent.click(within(dialog).getByRole('button', { name: '手动完成' }))
    expect(await within(dialog).findByText('请填写平台商品编号')).toBeTruthy()
    expect(api.completeTaskItem).not.toHaveBeenCalled()

    api.completeTaskItem.mockResolvedValue({ ...waitingTask, games: [] })
    await userEvent.type(within(dialog).getByLabelText('平台商品编号'), '  P-1 ')
    await userEvent.click(within(dialog).getByRole('button', { name: '手动完成' }))
    expect(api.completeTaskItem).toHaveBeenCalledWith('t1', {
      accountIds: ['a1'],
      taskId: 's1',
      externalId: 'P-1',
    })
    expect(toasts.success).toHaveBeenCalledWith('已记为上架中')
  })
})

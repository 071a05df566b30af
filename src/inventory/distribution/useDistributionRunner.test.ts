import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent } from 'vue'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter } from 'vue-router'
import { useIdentityStore } from '@/client/session'
import { CLOSE_ANIMATION_MS } from '@/frame/list/confirm/confirm'
import type { DistributionCheck, DistributionStore, GameAccount } from '@/inventory/accounts/types'
import { useTaskCenterStore } from '@/stores/tasks/taskCenterStore'
import { localInputValue } from './confirmChecks'
import { useDistributionRunner, type DistributionRunner } from './useDistributionRunner'

const api = vi.hoisted(() => ({
  fetchDistributionStores: vi.fn(),
  checkDistribution: vi.fn(),
  previewDelisting: vi.fn(),
  distributeAccounts: vi.fn(),
}))
vi.mock('@/inventory/api/gameAccounts', () => api)
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() }))
vi.mock('@/ui/toast', () => ({ notify: { ...toasts, info: vi.fn(), dismiss: vi.fn() } }))

// Confirmations are apps of their own: every one a test opened is closed after it.
const opened = vi.hoisted(() => [] as { close: () => void }[])
vi.mock('@/frame/list', async (importOriginal) => {
  const actual = await importOriginal<typeof import('@/frame/list')>()
  return {
    ...actual,
    openConfirmDialog: (options: Parameters<typeof actual.openConfirmDialog>[0]) => {
      const handle = actual.openConfirmDialog(options)
      opened.push(handle)
      return handle
    },
  }
})

afterEach(async () => {
  for (const handle of opened.splice(0)) handle.close()
  await new Promise((resolve) => setTimeout(resolve, CLOSE_ANIMATION_MS + 50))
  cleanup()
})
beforeEach(() => {
  for (const call of [...Object.values(api), ...Object.values(toasts)]) call.mockReset()
})

const account = (id: string, more: Partial<GameAccount> = {}): GameAccount => ({
  id,
  number: `A${id}`,
  version: 1,
  gameId: 'g',
  status: '待上架',
  accountStatus: '正常',
  ...more,
})

const store = (id: string, more: Partial<DistributionStore> = {}): DistributionStore => ({
  id,
  storeName: `店${id}`,
  channelName: '螃蟹',
  channelCode: 'pangxie',
  accountType: 'merchant',
  connectionStatus: 'verified',
  ...more,
})
const STORES = [
  store('1'),
  store('2'),
  store('3', { channelCode: 'panzhi', channelName: '盼之' }),
  store('4', { connectionStatus: 'expired' }),
]

function setup() {
  const pinia = createPinia()
  setActivePinia(pinia)
  useIdentityStore().setIdentity({
    username: 'clerk',
    isAdmin: false,
    roles: [],
    permissions: ['account.listing-create', 'account.listing-withdraw'],
    workspace: 'tenant',
    actorId: 'u-1',
  })
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/:any(.*)', component: { render: () => null } }],
  })
  const done = vi.fn()
  let runner!: DistributionRunner
  const Host = defineComponent({
    setup() {
      runner = useDistributionRunner(done)
      return () => null
    },
  })
  render(Host, { global: { plugins: [pinia, router] } })
  return { runner, done, router }
}

/** Resolves the check only when the test says so. */
function pendingCheck() {
  let answer!: (check: DistributionCheck) => void
  api.checkDistribution.mockReturnValue(new Promise((resolve) => (answer = resolve)))
  return (check: DistributionCheck) => answer(check)
}

const checkbox = (dialog: HTMLElement, name: string) =>
  within(dialog).getByRole('checkbox', { name })
const ticked = (dialog: HTMLElement, name: string) =>
  checkbox(dialog, name).getAttribute('aria-checked') === 'true'

describe('pushing accounts to stores', () => {
  it('preselects one store per platform, drops covered stores once checked, warns on a platform twice', async () => {
    const user = userEvent.setup()
    api.fetchDistributionStores.mockResolvedValue({ items: STORES })
    const answerCheck = pendingCheck()
    const { runner } = setup()
    await runner.run('list', [account('1')])

    const dialog = await screen.findByRole('dialog', { name: '上架账号 A1？' })
    expect(dialog.textContent).toContain('正在检查各店铺所需资料')
    expect(['店1', '店2', '店3', '店4'].map((name) => ticked(dialog, name))).toEqual([
      true,
      false,
      true,
      false,
    ])
    expect(checkbox(dialog, '店4').hasAttribute('disabled')).toBe(true)

    answerCheck({ items: [{ storeId: '3', listed: 1 }], failures: [] })
    await waitFor(() => expect(ticked(dialog, '店3')).toBe(false))
    expect(dialog.textContent).not.toContain('正在检查各店铺所需资料')
    expect(dialog.textContent).toContain('已在售')
    expect(checkbox(dialog, '店3').hasAttribute('disabled')).toBe(true)
    expect(dialog.textContent).not.toContain('多个店铺有风险')

    await user.click(checkbox(dialog, '店2'))
    expect(dialog.textContent).toContain('同一账号上架到螃蟹的多个店铺有风险')
    expect(within(dialog).getByRole('button', { name: '上架到 2 个店铺' })).toBeTruthy()
  })

  it('sends the push mode only for a single account and reports the created task', async () => {
    const user = userEvent.setup()
    api.fetchDistributionStores.mockResolvedValue({ items: STORES.slice(0, 1) })
    api.checkDistribution.mockResolvedValue({
      items: [{ storeId: '1', original: { code: 'P9' } }],
      failures: [],
    })
    api.distributeAccounts.mockResolvedValue({ failures: [], tasks: [{ total: 3 }] })
    const { runner, done } = setup()

    await runner.run('list', [account('1')])
    let dialog = await screen.findByRole('dialog', { name: '上架账号 A1？' })
    const mode = await within(dialog).findByRole('radiogroup', { name: '店1上架方式' })
    await user.click(within(mode).getByRole('radio', { name: '新建商品' }))
    await user.click(within(dialog).getByRole('button', { name: '上架到 1 个店铺' }))
    await waitFor(() => expect(done).toHaveBeenCalledTimes(1))
    expect(api.distributeAccounts.mock.calls[0][0]).toEqual({
      action: 'list',
      accountIds: ['1'],
      storeIds: ['1'],
      relistModes: { '1': 'new' },
    })
    const [text, options] = toasts.success.mock.calls[0]
    expect(text).toBe('已生成上架任务，共 3 条明细')
    options.action.onClick()
    const center = useTaskCenterStore()
    expect([center.open, center.view]).toEqual([true, 'all'])

    await runner.run('list', [account('1'), account('2')])
    dialog = await screen.findByRole('dialog', { name: '上架2 个账号？' })
    await user.click(within(dialog).getByRole('button', { name: '上架到 1 个店铺' }))
    await waitFor(() => expect(api.distributeAccounts).toHaveBeenCalledTimes(2))
    expect(api.distributeAccounts.mock.calls[1][0]).toEqual({
      action: 'list',
      accountIds: ['1', '2'],
      storeIds: ['1'],
    })
  })

  it('keeps the confirmation open with the reason when the choice cannot be sent', async () => {
    const user = userEvent.setup()
    api.fetchDistributionStores.mockResolvedValue({
      items: STORES.slice(0, 1),
      scheduleMinLeadMinutes: 120,
    })
    api.checkDistribution.mockRejectedValue(new Error('down'))
    const { runner } = setup()
    await runner.run('list', [account('1', { rebindCooldownDays: 3 })])
    const dialog = await screen.findByRole('dialog', { name: '上架账号 A1？' })
    expect(dialog.textContent).toContain('1 个账号还在换绑CD期')

    await user.click(checkbox(dialog, '店1'))
    await user.click(within(dialog).getByRole('button', { name: '上架' }))
    expect(await within(dialog).findByText('请至少选择一个店铺')).toBeTruthy()

    await user.click(checkbox(dialog, '店1'))
    await user.click(within(dialog).getByRole('radio', { name: '预约上架' }))
    const input = within(dialog).getByLabelText('预约上架时间') as HTMLInputElement
    expect(dialog.textContent).toContain('最早 2 小时后、最晚 7 天内')
    await user.clear(input)
    await user.type(input, localInputValue(Date.now() + 60 * 60_000))
    await user.click(within(dialog).getByRole('button', { name: '上架到 1 个店铺' }))
    expect(await within(dialog).findByText('预约时间最早为 2 小时后')).toBeTruthy()
    expect(api.distributeAccounts).not.toHaveBeenCalled()
  })

  it('blocks incomplete data and leads to the account or the store management', async () => {
    const user = userEvent.setup()
    api.fetchDistributionStores.mockResolvedValue({ items: STORES.slice(0, 1) })
    api.checkDistribution.mockResolvedValue({
      items: [
        {
          storeId: '1',
          problems: [
            { accountId: '1', number: 'A1', fields: [{ label: '卖家手机', store: true }] },
          ],
        },
      ],
      failures: [{ accountId: '2', number: 'A2', reason: '账号已售出' }],
    })
    const { runner, router } = setup()
    await runner.run('list', [account('1'), account('2')])
    const dialog = await screen.findByRole('dialog', { name: '上架2 个账号？' })
    await within(dialog).findByText('资料不全，补齐后才能上架，或取消勾选对应店铺')
    expect(dialog.textContent).toContain('资料不全 1')
    expect(dialog.textContent).toContain('店铺缺卖家手机')

    await user.click(within(dialog).getByRole('button', { name: '上架到 1 个店铺' }))
    expect(
      await within(dialog).findByText('资料不全，请先补齐或取消勾选资料不全的店铺'),
    ).toBeTruthy()
    expect(api.distributeAccounts).not.toHaveBeenCalled()

    await user.click(within(dialog).getByRole('button', { name: '去店铺管理填写' }))
    await waitFor(() => expect(router.currentRoute.value.path).toBe('/stores'))
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull())

    await runner.run('list', [account('1'), account('2')])
    const again = await screen.findByRole('dialog', { name: '上架2 个账号？' })
    await user.click((await within(again).findAllByRole('button', { name: '打开账号' }))[0])
    await waitFor(() => expect(router.currentRoute.value.fullPath).toBe('/accounts?accountId=2'))
  })

  it('opens nothing when the store list cannot be loaded', async () => {
    api.fetchDistributionStores.mockRejectedValue(new Error('down'))
    const { runner } = setup()
    await runner.run('list', [account('1')])
    expect(screen.queryByRole('dialog')).toBeNull()
    expect(api.checkDistribution).not.toHaveBeenCalled()
  })
})

describe('taking down, renovating and syncing', () => {
  it('shows the stores to take down from and lists the accounts that failed', async () => {
    const user = userEvent.setup()
    api.previewDelisting.mockResolvedValue({
      accounts: 2,
      items: [
        {
          storeId: '1',
          storeName: '店1',
          channelName: '螃蟹',
          channelCode: 'pangxie',
          listings: [{ number: 'A1', syncStatus: '上架中', externalCode: 'C1' }],
        },
      ],
    })
    api.distributeAccounts.mockResolvedValue({
      failures: [
        { number: 'A2', reason: '平台无响应' },
        { number: 'A3', reason: '盼之下架失败', partial: true },
      ],
      tasks: [{ total: 1 }],
    })
    const { runner, done } = setup()
    const listed = { status: '已上架' }
    await runner.run('delist', [account('1', listed), account('2', listed), account('3', listed)])

    const dialog = await screen.findByRole('dialog', { name: '下架3 个账号？' })
    expect(dialog.textContent).toContain('2 个账号将从以下 1 个店铺下架，完成后回到待上架')
    expect(dialog.textContent).toContain('上架中 · C1')
    await user.click(within(dialog).getByRole('button', { name: '下架 2 个账号' }))

    const report = await screen.findByRole('dialog', {
      name: '1 个账号未处理，1 个账号部分店铺未上架',
    })
    expect(done).toHaveBeenCalledTimes(1)
    expect(report.textContent).toContain('已生成任务，共 1 条明细')
    expect(report.textContent).toContain('A2：平台无响应')
    expect(report.textContent).toContain('A3：盼之下架失败')
    expect(within(report).queryByRole('button', { name: '取消' })).toBeNull()
    expect(within(report).getByRole('button', { name: '知道了' })).toBeTruthy()
  })

  it('says the operation is done when no task was created', async () => {
    const user = userEvent.setup()
    api.distributeAccounts.mockResolvedValue({ failures: [], tasks: [] })
    const { runner } = setup()
    await runner.run('sync', [account('1', { status: '已上架' })])
    const dialog = await screen.findByRole('dialog', { name: '同步状态账号 A1？' })
    expect(dialog.textContent).toContain('查询各店铺平台商品的最新状态')
    await user.click(within(dialog).getByRole('button', { name: '同步状态' }))
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith('同步状态完成'))
    expect(api.distributeAccounts).toHaveBeenCalledWith(
      { action: 'sync', accountIds: ['1'] },
      expect.anything(),
    )
    expect(api.previewDelisting).not.toHaveBeenCalled()
  })
})

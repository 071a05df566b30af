import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { createPinia, setActivePinia } from 'pinia'
import { ApiError } from '@/client/http/ApiError'
import type { SyncStore } from '@/stores/api/channelAccounts'
import { useTaskCenterStore } from '@/stores/tasks/taskCenterStore'
import InventorySyncDialog from './InventorySyncDialog.vue'

const api = vi.hoisted(() => ({ startStoreSync: vi.fn() }))
vi.mock('@/stores/api/channelAccounts', () => api)
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() }))
vi.mock('@/ui/toast', () => ({ notify: { ...toasts, info: vi.fn(), dismiss: vi.fn() } }))

afterEach(cleanup)
beforeEach(() => {
  for (const call of [...Object.values(api), ...Object.values(toasts)]) call.mockReset()
})

const store = (id: string, more: Partial<SyncStore> = {}): SyncStore => ({
  id,
  enabled: true,
  channelEnabled: true,
  connectionStatus: 'verified',
  channelCode: 'pangxie',
  channelName: '螃蟹',
  storeName: `店${id}`,
  notes: '',
  externalUserId: '',
  accountType: 'merchant',
  syncStatus: '',
  ...more,
})

const STORES = [
  store('1'),
  store('2', { channelCode: 'panzhi', channelName: '盼之', storeName: '', notes: '二号' }),
  store('3'),
  store('4', { syncStatus: '排队' }),
]

async function renderDialog(stores = STORES) {
  const pinia = createPinia()
  setActivePinia(pinia)
  const view = render(InventorySyncDialog, {
    props: { open: true, stores },
    global: { plugins: [pinia] },
  })
  return { ...view, dialog: await screen.findByRole('dialog', { name: '同步账号' }) }
}

describe('inventory sync', () => {
  it('asks for a store before anything is sent', async () => {
    const user = userEvent.setup()
    const { dialog } = await renderDialog()
    expect(within(dialog).getByRole('checkbox', { name: '店4' }).hasAttribute('disabled')).toBe(
      true,
    )
    await user.click(within(dialog).getByRole('button', { name: '同步' }))
    expect(toasts.warning).toHaveBeenCalledWith('请至少选择一个店铺')
    expect(screen.getAllByRole('dialog')).toHaveLength(1)
    expect(api.startStoreSync).not.toHaveBeenCalled()
  })

  it('starts every chosen store in turn and reports the one that failed', async () => {
    const user = userEvent.setup()
    api.startStoreSync
      .mockResolvedValueOnce(undefined)
      .mockRejectedValueOnce(new ApiError(409, 'BUSY', '登录机离线'))
      .mockResolvedValueOnce(undefined)
    const { dialog, emitted } = await renderDialog()
    for (const name of ['店3', '二号', '店1']) {
      await user.click(within(dialog).getByRole('checkbox', { name }))
    }
    await user.click(within(dialog).getByRole('button', { name: '同步 3 个店铺' }))

    // The confirmation opens above the launcher, which is then hidden from the accessibility tree.
    const confirm = await screen.findByRole('dialog')
    expect(confirm.textContent).toContain('同步 3 个店铺的账号？')
    expect(confirm.textContent).toContain(
      '更新已有库存账号的平台状态，对不上的商品跳过、不新建账号；平台已卖出的账号会自动下架其他平台',
    )
    expect(
      within(confirm)
        .getAllByRole('listitem')
        .map((item) => item.textContent),
    ).toEqual(['螃蟹 · 店1', '盼之 · 二号', '螃蟹 · 店3'])
    expect(within(confirm).getByRole('button', { name: '返回' })).toBeTruthy()
    await user.click(within(confirm).getByRole('button', { name: '同步 3 个店铺' }))

    await waitFor(() => expect(emitted()['update:open']).toEqual([[false]]))
    expect(api.startStoreSync.mock.calls).toEqual([['1'], ['2'], ['3']])
    expect(toasts.error).toHaveBeenCalledWith('1 个店铺未能发起同步', {
      description: '盼之 · 二号：登录机离线',
    })
    const [text, options] = toasts.success.mock.calls[0]!
    expect(text).toBe('已开始同步 2 个店铺')
    expect(options.action.label).toBe('查看任务')
    options.action.onClick()
    const center = useTaskCenterStore()
    expect([center.open, center.view]).toEqual([true, 'all'])
  })

  it('says so when there is no store', async () => {
    const { dialog } = await renderDialog([])
    expect(dialog.textContent).toContain('暂无螃蟹、盼之店铺')
  })
})

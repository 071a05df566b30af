import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { createPinia, setActivePinia } from 'pinia'
import { useIdentityStore } from '@/client/session'
import { readableDate } from '@/frame/list'
import type { GameAccount, StoreListing } from '@/inventory/accounts/types'
import { useTaskCenterStore } from '@/stores/tasks/taskCenterStore'
import ListingPanel from './ListingPanel.vue'

const api = vi.hoisted(() => ({ runListingAction: vi.fn() }))
vi.mock('@/inventory/api/listings', () => api)
vi.mock('@/catalog/api/platforms', () => ({ loadPlatforms: vi.fn(async () => []) }))
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() }))
vi.mock('@/ui/toast', () => ({ notify: { ...toasts, info: vi.fn(), dismiss: vi.fn() } }))

afterEach(cleanup)
beforeEach(() => {
  api.runListingAction.mockReset()
  for (const toast of Object.values(toasts)) toast.mockReset()
})

const SOLD_AT = '2026-03-01T08:00:00Z'
const FAILED_AT = '2026-03-01T09:00:00Z'

const account = {
  id: 'a1',
  number: 'N001',
  status: '出售中',
  accountStatus: '正常',
  saleListingId: 'sold',
} as GameAccount

const LISTINGS: StoreListing[] = [
  {
    id: 'sold',
    storeId: 's2',
    channelId: 'panzhi',
    channelName: '盼之·二号店',
    externalId: 'G7',
    syncStatus: '交易中',
    reviewResult: '审核通过',
    listingPrice: '180.00',
    createdAt: '2026-02-01T00:00:00Z',
    sale: {
      salePrice: '175.00',
      priceStatus: '待确认',
      orderNo: 'O-1',
      installment: false,
      soldAt: SOLD_AT,
      platformFee: '5.00',
      insured: true,
      refunds: [{ amount: '10.00', returned: false, reason: '少皮肤' }],
    },
  },
  {
    id: 'crab',
    storeId: 's1',
    channelId: 'pangxie',
    channelName: '螃蟹·一号店',
    externalId: 'P9',
    syncStatus: '上架中',
    createdAt: '2026-02-02T00:00:00Z',
    delistError: '登录失效',
    delistFailedAt: FAILED_AT,
    lastFailure: { attempt: 2, step: '下架', message: '会话过期', request: 'POST /goods/off' },
  },
  {
    id: 'gone',
    storeId: 's3',
    channelId: 'pangxie',
    channelName: '螃蟹·三号店',
    createdAt: '2026-01-01T00:00:00Z',
    withdrawnAt: '2026-02-20T00:00:00Z',
    relistError: '商品已被平台删除',
    syncError: '不再展示',
  },
]

function renderPanel(
  listings = LISTINGS,
  permissions = ['account.listing-create', 'account.listing-withdraw'],
) {
  const pinia = createPinia()
  setActivePinia(pinia)
  useIdentityStore().setIdentity({
    username: 'clerk',
    isAdmin: false,
    roles: [],
    workspace: 'tenant',
    tenantId: 't',
    permissions: ['account.view', ...permissions],
  })
  return render(ListingPanel, {
    props: { account, listings, operations: [{ key: 'delist', label: '下架' }] },
    global: { plugins: [pinia] },
  })
}

const card = (name: string) => screen.getByRole('listitem', { name })

describe('ListingPanel', () => {
  it('shows the pending take-down, the sale and the errors of each listing', () => {
    renderPanel()
    expect(screen.getByText('共 3 个店铺记录')).toBeTruthy()
    expect(screen.getByRole('alert').textContent?.trim()).toBe(
      '账号已转为售中，螃蟹待下架，可重试自动下架',
    )
    const cards = [...screen.getByRole('list', { name: '店铺记录' }).children]
    expect(cards.map((item) => item.getAttribute('aria-label'))).toEqual(['螃蟹', '盼之', '螃蟹'])

    const sold = within(card('盼之'))
    const sale = sold.getByLabelText('出售').textContent?.replace(/\s+/g, ' ')
    expect(sale).toContain('平台标价 ¥175.00')
    expect(sale).toContain('出售价待确认')
    expect(sale).toContain(`订单号 O-1 · 不分期 · 转为售中 ${readableDate(SOLD_AT)}`)
    expect(sale).toContain('交易费用：平台佣金 ¥5.00 · 包赔 承担方待确认')
    expect(sale).toContain('退款 ¥10.00 · 少皮肤')
    expect(sold.queryByRole('button', { name: '重试自动下架' })).toBeNull()

    const [crab, gone] = screen.getAllByRole('listitem', { name: '螃蟹' }) as [
      HTMLElement,
      HTMLElement,
    ]
    expect(crab.textContent).toContain(`自动下架失败：登录失效 · ${readableDate(FAILED_AT)}`)
    expect(crab.textContent).toContain('失败详情（1 次）')
    expect(crab.textContent).toContain('待下架')
    expect(gone.textContent).toContain('重新上架失败：商品已被平台删除')
    // A withdrawn listing keeps no sync error.
    expect(gone.textContent).not.toContain('不再展示')
    expect(within(gone).getByRole('button', { name: '重新上架' })).toBeTruthy()
    expect(screen.queryByRole('button', { name: '同步上架图' })).toBeNull()

    // The figures table lists the approved listing only.
    const table = screen.getByRole('table', { name: '各店铺数据' })
    expect(within(table).getAllByRole('row')).toHaveLength(2)
  })

  it('retries the take-down after a dangerous confirmation and reports the change', async () => {
    const user = userEvent.setup()
    api.runListingAction.mockResolvedValue({ ...LISTINGS[1], withdrawnAt: FAILED_AT })
    const { emitted } = renderPanel()
    const [crab] = screen.getAllByRole('listitem', { name: '螃蟹' }) as [HTMLElement]
    await user.click(within(crab).getByRole('button', { name: '重试自动下架' }))
    const confirm = await screen.findByRole('dialog')
    expect(confirm.textContent).toContain('到螃蟹自动下架？')
    expect(confirm.textContent).toContain('将用已登录的螃蟹店铺下架商品 P9')
    await user.click(within(confirm).getByRole('button', { name: '自动下架' }))
    await waitFor(() => expect(emitted().changed).toHaveLength(1))
    expect(api.runListingAction).toHaveBeenCalledWith('a1', 'crab', 'delist')
    expect(toasts.success).toHaveBeenCalledWith('螃蟹已下架')
  })

  it('offers nothing to users without the listing permissions; opens the task center by number', async () => {
    const user = userEvent.setup()
    const { emitted } = renderPanel(LISTINGS, [])
    expect(screen.queryByRole('button', { name: '重新上架' })).toBeNull()
    expect(screen.queryByRole('button', { name: '重试自动下架' })).toBeNull()
    await user.click(screen.getByRole('button', { name: '下架' }))
    expect(emitted().operate).toEqual([['delist']])
    await user.click(screen.getByRole('button', { name: '查看任务' }))
    const center = useTaskCenterStore()
    expect([center.open, center.keyword, center.view]).toEqual([true, 'N001', 'all'])
    expect(emitted().leave).toHaveLength(1)
  })

  it('says so without listings', () => {
    renderPanel([])
    expect(screen.getByText('暂无店铺记录，确认入库并补齐上架资料后可上架')).toBeTruthy()
    expect(screen.getByText('共 0 个店铺记录')).toBeTruthy()
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, fireEvent, render, screen } from '@testing-library/vue'
import type { ListingAuth, StoreListing } from '@/inventory/accounts/types'
import ListingAuthDialog from './ListingAuthDialog.vue'

const api = vi.hoisted(() => ({ runListingAction: vi.fn() }))
vi.mock('@/inventory/api/listings', () => api)
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn(), warning: vi.fn() }))
vi.mock('@/ui/toast', () => ({ notify: { ...toasts, info: vi.fn(), dismiss: vi.fn() } }))

const QR = 'data:image/png;base64,iVBORw0KGgo='
const NOW = Date.parse('2026-03-01T10:00:00Z')

const crab: StoreListing = {
  id: 'l1',
  storeId: 's1',
  channelId: 'pangxie',
  channelName: '螃蟹·一号店',
  externalId: 'P100',
  syncStatus: '待审核',
}
const panzhi: StoreListing = {
  ...crab,
  channelId: 'panzhi',
  channelName: '盼之',
  syncStatus: '待发布',
  publishStep: '授权上号',
}
const waiting = (seconds: number, more: Partial<ListingAuth> = {}): ListingAuth => ({
  status: '待扫码',
  qrCode: QR,
  qrExpiresAt: new Date(Date.now() + seconds * 1000).toISOString(),
  qrPlatform: '微信',
  ...more,
})
const withAuth = (listing: StoreListing, auth: ListingAuth): StoreListing => ({ ...listing, auth })

async function settle(ms = 0): Promise<void> {
  await vi.advanceTimersByTimeAsync(ms)
}

function open(listing: StoreListing) {
  return render(ListingAuthDialog, {
    props: { open: true, accountId: 'a1', listing, panzhiAddress: 'https://pz.example/login' },
  })
}

const actions = () => api.runListingAction.mock.calls.map((call) => call[2])

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})
beforeEach(() => {
  vi.useFakeTimers({ now: NOW })
  api.runListingAction.mockReset()
  for (const toast of Object.values(toasts)) toast.mockReset()
})

describe('ListingAuthDialog', () => {
  it.each([
    [crab, 5000, '商品 P100，用微信扫码完成验号后平台才会审核'],
    [panzhi, 3000, '商品 P100，用微信扫码上号，成功后平台采集截图并发布'],
  ])('asks for a code on opening, then polls %#', async (listing, every, description) => {
    api.runListingAction.mockImplementation(async () => withAuth(listing, waiting(60)))
    open(listing)
    await settle()
    expect(api.runListingAction).toHaveBeenCalledWith('a1', 'l1', 'auth')
    const dialog = screen.getByRole('dialog', {
      name: `${listing === crab ? '螃蟹' : '盼之'}扫码授权`,
    })
    expect(dialog.textContent).toContain(description)
    expect(screen.getByRole('img', { name: '授权二维码' }).getAttribute('src')).toBe(QR)
    expect(dialog.textContent).toContain('二维码剩余 1:00')
    expect(!!screen.queryByRole('button', { name: '二维码失效，重新获取' })).toBe(
      listing === panzhi,
    )

    await settle(every - 1)
    expect(actions()).toEqual(['auth'])
    await settle(1)
    expect(actions()).toEqual(['auth', 'auth-status'])
    await settle(every)
    expect(actions()).toEqual(['auth', 'auth-status', 'auth-status'])
  })

  it('runs a status request that comes during a running one right after it', async () => {
    let finish: (value: StoreListing) => void = () => undefined
    api.runListingAction.mockResolvedValueOnce(withAuth(crab, waiting(60)))
    api.runListingAction.mockImplementationOnce(
      () => new Promise<StoreListing>((resolve) => (finish = resolve)),
    )
    api.runListingAction.mockResolvedValue(withAuth(crab, waiting(55)))
    open(crab)
    await settle(5000)
    expect(actions()).toEqual(['auth', 'auth-status'])
    // The next tick finds the first status request still running: nothing overlaps.
    await settle(5000)
    expect(actions()).toEqual(['auth', 'auth-status'])
    finish(withAuth(crab, waiting(50)))
    await settle()
    expect(actions()).toEqual(['auth', 'auth-status', 'auth-status'])
  })

  it('asks at once when the code runs out', async () => {
    api.runListingAction.mockResolvedValueOnce(withAuth(crab, waiting(2)))
    api.runListingAction.mockResolvedValue(withAuth(crab, { status: '授权中' }))
    open(crab)
    await settle(2000)
    expect(actions()).toEqual(['auth', 'auth-status'])
  })

  it('closes with the notice on success and reports the change', async () => {
    api.runListingAction.mockResolvedValueOnce(withAuth(crab, waiting(60)))
    api.runListingAction.mockResolvedValue(
      withAuth(crab, { status: '授权成功', message: '已验号' }),
    )
    const { emitted } = open(crab)
    await settle(5000)
    expect(toasts.success).toHaveBeenCalledWith('螃蟹授权成功', { description: '已验号' })
    expect(emitted().changed).toHaveLength(1)
    expect(emitted()['update:open']).toEqual([[false]])
  })

  it('shows failures with a retry, and a pending 盼之 step without asking for a code', async () => {
    api.runListingAction.mockResolvedValue(
      withAuth(crab, { status: '需人工处理', message: '账号异常' }),
    )
    const { emitted } = open(crab)
    await settle()
    expect(screen.getByRole('dialog').textContent).toContain('账号异常')
    expect(screen.getByRole('button', { name: '重试' })).toBeTruthy()
    // Escape leaves the dialog open.
    await fireEvent.keyDown(document.activeElement ?? document.body, { key: 'Escape' })
    await settle()
    expect(emitted()['update:open']).toBeUndefined()
    cleanup()

    api.runListingAction.mockReset()
    open({ ...panzhi, publishStep: '重新发布', syncError: '截图不清晰' })
    await settle()
    expect(api.runListingAction).not.toHaveBeenCalled()
    expect(screen.getByRole('dialog').textContent).toContain(
      '截图不清晰，需先到盼之重新发布，完成后再获取二维码',
    )
    expect(screen.getByRole('button', { name: '去重新发布' })).toBeTruthy()
  })
})

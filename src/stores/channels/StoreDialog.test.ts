import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { createPinia, setActivePinia } from 'pinia'
import { useLookupLists } from '@/frame/list'
import StoreDialog from './StoreDialog.vue'

const api = vi.hoisted(() => ({
  listStores: vi.fn(),
  createStore: vi.fn(),
  updateStore: vi.fn(),
  deleteStore: vi.fn(),
  checkSession: vi.fn(),
  importSession: vi.fn(),
}))
vi.mock('@/stores/api/channelAccounts', () => api)
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, info: vi.fn(), warning: vi.fn(), dismiss: vi.fn() },
}))

afterEach(cleanup)
beforeEach(() => {
  for (const call of [...Object.values(api), ...Object.values(toasts)]) call.mockReset()
})

const PLATFORMS = [
  { code: 'pangxie', name: '螃蟹', enabled: true, webUrl: 'https://px.example.com' },
  { code: 'panzhi', name: '盼之', enabled: true },
  { code: 'other', name: '别家', enabled: true },
]

async function renderDialog() {
  const pinia = createPinia()
  setActivePinia(pinia)
  useLookupLists().data.games = [{ id: 'g1', name: '王者', enabled: true }]
  const view = render(StoreDialog, {
    props: { open: true, store: null, platforms: PLATFORMS, stores: [] },
    global: { plugins: [pinia] },
  })
  return { ...view, dialog: await screen.findByRole('dialog', { name: '添加店铺' }) }
}

describe('adding a store', () => {
  it('offers the two platforms and sends merchant after leaving 螃蟹 with a personal identity', async () => {
    const user = userEvent.setup()
    const created = { id: 's9', channelCode: 'panzhi' }
    api.createStore.mockResolvedValue(created)
    const { dialog, emitted } = await renderDialog()
    const tiles = within(dialog).getAllByRole('radio', { name: /已接入/ })
    expect(tiles.map((tile) => tile.textContent)).toEqual([
      expect.stringContaining('螃蟹'),
      expect.stringContaining('盼之'),
    ])
    await user.click(within(dialog).getByRole('radio', { name: '个人身份' }))
    expect(within(dialog).queryByLabelText('默认子账号')).toBeNull()
    await user.click(tiles[1]!)
    await user.type(within(dialog).getByLabelText('登录密码'), 'pw')
    await user.click(within(dialog).getByRole('button', { name: '添加并去登录' }))

    expect(api.createStore).toHaveBeenCalledWith(
      expect.objectContaining({ channelCode: 'panzhi', accountType: 'merchant', password: 'pw' }),
    )
    expect(api.createStore.mock.calls[0]![0]).not.toHaveProperty('loginAccount')
    await waitFor(() => expect(emitted().created).toEqual([[created]]))
  })

  it('refuses a blank cURL in import mode and sends nothing', async () => {
    const user = userEvent.setup()
    const { dialog } = await renderDialog()
    await user.click(within(dialog).getByRole('radio', { name: '登录态导入' }))
    expect(within(dialog).getByText(/在浏览器登录 https:\/\/px\.example\.com，按 F12/)).toBeTruthy()
    await user.click(within(dialog).getByRole('button', { name: '导入' }))
    expect(within(dialog).getByText('请粘贴登录态 cURL')).toBeTruthy()
    await user.click(within(dialog).getByRole('button', { name: '测试登录态' }))
    expect(api.importSession).not.toHaveBeenCalled()
    expect(api.checkSession).not.toHaveBeenCalled()
  })

  it('imports, then saves the settings on the new store without credentials', async () => {
    const user = userEvent.setup()
    api.importSession.mockResolvedValue({
      id: 'n1',
      externalUserId: 'u1',
      storeName: '',
      channelName: '螃蟹',
    })
    api.updateStore.mockResolvedValue({})
    const { dialog, emitted } = await renderDialog()
    await user.click(within(dialog).getByRole('radio', { name: '登录态导入' }))
    await user.type(within(dialog).getByLabelText('登录账号'), ' seller ')
    await user.type(within(dialog).getByLabelText('登录态 cURL'), "curl 'x'")
    await user.click(within(dialog).getByRole('button', { name: '导入' }))

    expect(api.importSession).toHaveBeenCalledWith({
      channelCode: 'pangxie',
      accountType: 'merchant',
      curl: "curl 'x'",
      loginAccount: 'seller',
      storeName: '',
    })
    await waitFor(() => expect(api.updateStore).toHaveBeenCalled())
    const [id, body] = api.updateStore.mock.calls[0]!
    expect(id).toBe('n1')
    expect(body).toMatchObject({ channelCode: 'pangxie', enabled: true })
    expect(body).not.toHaveProperty('loginAccount')
    expect(toasts.success).toHaveBeenCalledWith('已导入螃蟹，登录态有效')
    expect(emitted().saved).toHaveLength(1)
    expect(emitted().created).toBeUndefined()
  })
})

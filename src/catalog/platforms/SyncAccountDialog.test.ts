import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import type { SyncAccount } from '@/catalog/api/syncAccounts'
import SyncAccountDialog from './SyncAccountDialog.vue'

const api = vi.hoisted(() => ({
  listSyncAccounts: vi.fn(),
  createSyncAccount: vi.fn(),
  updateSyncAccount: vi.fn(),
  deleteSyncAccount: vi.fn(),
}))
vi.mock('@/catalog/api/syncAccounts', () => api)
const toasts = vi.hoisted(() => ({ success: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, error: vi.fn(), info: vi.fn(), warning: vi.fn(), dismiss: vi.fn() },
}))

afterEach(cleanup)
beforeEach(() => {
  for (const call of [...Object.values(api), toasts.success]) call.mockReset()
  api.createSyncAccount.mockResolvedValue({})
  api.updateSyncAccount.mockResolvedValue({})
})

const PANGXIE = { id: '1', code: 'pangxie', name: '螃蟹', enabled: true }
const PANZHI = { id: '2', code: 'panzhi', name: '盼之', enabled: true }
const ACCOUNT: SyncAccount = {
  id: 'a1',
  channelCode: 'pangxie',
  accountType: 'personal',
  enabled: true,
  connectionStatus: 'verified',
  loginAccountMasked: 'ad***in',
  credentialBound: true,
  notes: '主号',
}

async function renderDialog(channel = PANGXIE, account: SyncAccount | null = ACCOUNT) {
  const view = render(SyncAccountDialog, { props: { open: true, channel, account } })
  const title = account ? `修改${channel.name}同步账号` : `设置${channel.name}同步账号`
  return { ...view, dialog: await screen.findByRole('dialog', { name: title }) }
}

describe('sync-account dialog', () => {
  it('sends the changed type and notes, and a login only when one is typed', async () => {
    const user = userEvent.setup()
    const { dialog, emitted } = await renderDialog()
    expect(within(dialog).getByText('修改后需要重新登录；须与实际登录的螃蟹账号一致')).toBeTruthy()
    expect(
      within(dialog)
        .getByRole('radio', { name: /个人身份/ })
        .getAttribute('aria-checked'),
    ).toBe('true')
    expect(within(dialog).getByPlaceholderText('已保存 ad***in，留空不修改')).toBeTruthy()
    await user.click(within(dialog).getByRole('radio', { name: /商家身份/ }))
    await user.type(within(dialog).getByLabelText('备注'), ' 新 ')
    await user.click(within(dialog).getByRole('button', { name: '保存' }))
    expect(api.updateSyncAccount).toHaveBeenCalledWith('a1', {
      accountType: 'merchant',
      notes: '主号 新',
    })
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith('同步账号已保存'))
    expect(emitted().saved).toHaveLength(1)
  })

  it('sets up a 盼之 account without a type, with the typed credentials', async () => {
    const user = userEvent.setup()
    const { dialog } = await renderDialog(PANZHI, null)
    expect(within(dialog).queryByRole('radiogroup')).toBeNull()
    await user.type(within(dialog).getByLabelText('登录账号'), ' 13800000000 ')
    await user.type(within(dialog).getByLabelText('登录密码'), 'pw 1')
    await user.click(within(dialog).getByRole('button', { name: '保存' }))
    expect(api.createSyncAccount).toHaveBeenCalledWith({
      channelCode: 'panzhi',
      notes: '',
      loginAccount: '13800000000',
      password: 'pw 1',
    })
    await waitFor(() =>
      expect(toasts.success).toHaveBeenCalledWith('同步账号已设置，请在平台登录机登录'),
    )
  })

  it('asks before dropping unsaved changes', async () => {
    const user = userEvent.setup()
    const { dialog, emitted } = await renderDialog()
    await user.type(within(dialog).getByLabelText('备注'), '改')
    await user.click(within(dialog).getByRole('button', { name: '取消' }))
    expect(await screen.findByRole('dialog', { name: '放弃未保存的修改？' })).toBeTruthy()
    expect(emitted()['update:open']).toBeUndefined()
  })
})

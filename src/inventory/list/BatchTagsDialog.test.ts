import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { defineComponent, h, ref } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { useLookupLists } from '@/frame/list'
import type { GameAccount } from '@/inventory/accounts/types'
import BatchTagsDialog from './BatchTagsDialog.vue'

const calls = vi.hoisted(() => ({ batchChangeAccounts: vi.fn() }))
vi.mock('@/inventory/api/gameAccounts', async (original) => ({
  ...(await original<typeof import('@/inventory/api/gameAccounts')>()),
  ...calls,
}))

afterEach(cleanup)

const rows = [
  { id: 'a1', number: '000101', version: 3 },
  { id: 'a2', number: '000102', version: 5 },
] as GameAccount[]

async function renderDialog() {
  const pinia = createPinia()
  setActivePinia(pinia)
  useLookupLists().data['dictionary-items'] = [
    { id: 't1', type: 'account_tag', name: '优质库存', enabled: true },
    { id: 't2', type: 'account_tag', name: '急售', enabled: true },
    { id: 'c1', type: 'recovery_channel', name: '自营渠道', enabled: true },
  ]
  const open = ref(false)
  const changed = vi.fn()
  render(
    defineComponent(
      () => () =>
        h(BatchTagsDialog, {
          open: open.value,
          'onUpdate:open': (next: boolean) => (open.value = next),
          rows,
          onChanged: changed,
        }),
    ),
    { global: { plugins: [pinia] } },
  )
  open.value = true
  const dialog = await screen.findByRole('dialog', { name: '修改账号标签' })
  return { open, changed, dialog }
}

const submit = (dialog: HTMLElement) =>
  userEvent.click(within(dialog).getByRole('button', { name: '执行批量修改' }))

beforeEach(() => calls.batchChangeAccounts.mockReset())

describe('batch tag dialog', () => {
  it('offers the modes with their note and adds the chosen tags', async () => {
    const user = userEvent.setup()
    const { dialog } = await renderDialog()
    const modes = within(dialog).getByRole('group', { name: '修改方式' })
    expect(
      within(modes)
        .getAllByRole('button')
        .map((b) => b.textContent?.trim()),
    ).toEqual(['追加', '移除', '替换为'])
    expect(within(modes).getByRole('button', { name: '追加' }).getAttribute('aria-pressed')).toBe(
      'true',
    )
    expect(within(dialog).getByText('替换为且不选标签时清空全部标签')).toBeTruthy()

    calls.batchChangeAccounts.mockResolvedValue({
      items: [
        { id: 'a1', success: true },
        { id: 'a2', success: true },
      ],
    })
    await user.click(within(dialog).getByRole('combobox', { name: '账号标签' }))
    await user.click(screen.getByRole('option', { name: '急售' }))
    await user.keyboard('{Escape}')
    await submit(dialog)
    await waitFor(() =>
      expect(calls.batchChangeAccounts).toHaveBeenCalledExactlyOnceWith({
        items: [
          { id: 'a1', version: 3 },
          { id: 'a2', version: 5 },
        ],
        tagIds: ['t2'],
        tagMode: 'add',
      }),
    )
    expect(await within(dialog).findByText('成功 2 个')).toBeTruthy()
    expect(within(dialog).queryByRole('list', { name: '失败的账号' })).toBeNull()
  })

  it.each(['追加', '移除'])('refuses %s without tags before sending', async (mode) => {
    const user = userEvent.setup()
    const { dialog } = await renderDialog()
    await user.click(within(dialog).getByRole('button', { name: mode }))
    await submit(dialog)
    expect(await within(dialog).findByText('请选择账号标签')).toBeTruthy()
    expect(calls.batchChangeAccounts).not.toHaveBeenCalled()
  })

  it('replaces with no tags to clear them all, and shows the outcome in the same dialog', async () => {
    const user = userEvent.setup()
    const { dialog, open, changed } = await renderDialog()
    await submit(dialog)
    await within(dialog).findByText('请选择账号标签')
    // Replacing needs no tag: the refusal goes with the mode.
    await user.click(within(dialog).getByRole('button', { name: '替换为' }))
    expect(within(dialog).queryByText('请选择账号标签')).toBeNull()

    calls.batchChangeAccounts.mockResolvedValue({
      items: [
        { id: 'a1', success: true },
        { id: 'a2', success: false },
      ],
    })
    await submit(dialog)
    expect(calls.batchChangeAccounts).toHaveBeenCalledExactlyOnceWith(
      expect.objectContaining({ tagIds: [], tagMode: 'set' }),
    )
    expect(await within(dialog).findByText('成功 1 个，失败 1 个')).toBeTruthy()
    const failed = within(dialog).getByRole('list', { name: '失败的账号' })
    expect(within(failed).getByRole('listitem').textContent).toMatch(/000102\s*修改失败/)
    expect(changed).toHaveBeenCalledOnce()
    expect(within(dialog).queryByRole('button', { name: '执行批量修改' })).toBeNull()
    await user.click(within(dialog).getByRole('button', { name: '完成' }))
    expect(open.value).toBe(false)
    // No second dialog came up for the outcome.
    expect(screen.queryAllByRole('dialog')).toHaveLength(0)
  })
})

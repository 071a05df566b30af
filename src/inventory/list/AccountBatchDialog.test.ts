import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { defineComponent, h, ref } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { useLookupLists } from '@/frame/list'
import type { GameAccount } from '@/inventory/accounts/types'
import AccountBatchDialog from './AccountBatchDialog.vue'
import type { BatchMode } from './batchChange'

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

async function renderDialog(mode: BatchMode = 'tags', accounts: GameAccount[] = rows) {
  const pinia = createPinia()
  setActivePinia(pinia)
  useLookupLists().data['dictionary-items'] = [
    { id: 't1', type: 'account_tag', name: '优质库存', enabled: true },
    { id: 't2', type: 'account_tag', name: '急售', enabled: true },
    { id: 'c1', type: 'recovery_channel', name: '自营渠道', enabled: true },
    { id: 'd1', type: 'distribution_tag', name: '螃蟹专供', enabled: true },
    { id: 'd2', type: 'distribution_tag', name: '清仓', enabled: true },
  ]
  const open = ref(false)
  const changed = vi.fn()
  render(
    defineComponent(
      () => () =>
        h(AccountBatchDialog, {
          visible: open.value,
          'onUpdate:visible': (next: boolean) => (open.value = next),
          accounts,
          mode,
          onChanged: changed,
        }),
    ),
    { global: { plugins: [pinia] } },
  )
  open.value = true
  const titles = { edit: '批量修改库存', price: '批量改价', tags: '修改账号标签' }
  const dialog = await screen.findByRole('dialog', { name: titles[mode] })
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

describe('batch price dialog', () => {
  // A click on the chosen chip would take the choice away.
  async function chooseMode(dialog: HTMLElement, mode: string) {
    const chip = within(dialog).getByRole('button', { name: mode })
    if (chip.getAttribute('aria-pressed') !== 'true') await userEvent.click(chip)
  }
  const scope = (dialog: HTMLElement, name: string) =>
    within(within(dialog).getByRole('radiogroup', { name: '改价范围' })).getByRole('radio', {
      name,
    })

  it.each([
    {
      case: 'the ticked rows, a signed amount',
      tags: [],
      mode: '加减金额',
      value: ' -50 ',
      body: {
        items: [
          { id: 'a1', version: 3 },
          { id: 'a2', version: 5 },
        ],
        priceChange: { mode: 'add', value: '-50' },
      },
    },
    {
      case: 'by distribution tag, only the tags and the change',
      tags: ['螃蟹专供'],
      mode: '统一设为',
      value: '99.5',
      body: { distributionTagIds: ['d1'], priceChange: { mode: 'set', value: '99.5' } },
    },
  ])('sends $case', async ({ tags, mode, value, body }) => {
    const user = userEvent.setup()
    const { dialog } = await renderDialog('price')
    expect(
      within(dialog).getByText('仅修改明确勾选的 2 个账号，每项独立检查权限与版本'),
    ).toBeTruthy()
    if (tags.length) {
      await user.click(scope(dialog, '按分发标签'))
      expect(
        within(dialog).getByText(
          '作用于所选分发标签下全部待上架、已上架账号，不含作废号；员工只改自己录入的账号',
        ),
      ).toBeTruthy()
      await user.click(within(dialog).getByRole('combobox', { name: '分发标签' }))
      for (const tag of tags) await user.click(screen.getByRole('option', { name: tag }))
      await user.keyboard('{Escape}')
    }
    await chooseMode(dialog, mode)
    await user.type(within(dialog).getByRole('textbox', { name: '数值' }), value)
    calls.batchChangeAccounts.mockResolvedValue({ items: [{ id: 'a1', success: true }] })
    await submit(dialog)
    await waitFor(() => expect(calls.batchChangeAccounts).toHaveBeenCalledExactlyOnceWith(body))
    expect(await within(dialog).findByText('成功 1 个')).toBeTruthy()
  })

  it.each([
    ['统一设为', '-5'],
    ['统一设为', '10.123'],
    ['加减金额', '5元'],
    ['按百分比', '--5'],
  ])('refuses %s with %s before sending', async (mode, value) => {
    const user = userEvent.setup()
    const { dialog } = await renderDialog('price')
    await chooseMode(dialog, mode)
    await user.type(within(dialog).getByRole('textbox', { name: '数值' }), value)
    await submit(dialog)
    expect(await within(dialog).findByText('请填写正确的数值，最多两位小数')).toBeTruthy()
    expect(calls.batchChangeAccounts).not.toHaveBeenCalled()
  })

  it('starts on the tag scope without rows, needs tags, and says when none matched', async () => {
    const user = userEvent.setup()
    const { dialog, changed } = await renderDialog('price', [])
    expect(scope(dialog, '勾选的 0 个账号').hasAttribute('disabled')).toBe(true)
    expect(scope(dialog, '按分发标签').getAttribute('aria-checked')).toBe('true')
    await user.type(within(dialog).getByRole('textbox', { name: '数值' }), '-5')
    await user.click(within(dialog).getByRole('button', { name: '按百分比' }))
    await submit(dialog)
    expect(await within(dialog).findByText('请选择分发标签')).toBeTruthy()
    expect(calls.batchChangeAccounts).not.toHaveBeenCalled()

    await user.click(within(dialog).getByRole('combobox', { name: '分发标签' }))
    await user.click(screen.getByRole('option', { name: '清仓' }))
    await user.keyboard('{Escape}')
    calls.batchChangeAccounts.mockResolvedValue({ items: [] })
    await submit(dialog)
    expect(await within(dialog).findByText('所选分发标签下没有可改价的账号')).toBeTruthy()
    expect(calls.batchChangeAccounts).toHaveBeenCalledExactlyOnceWith({
      distributionTagIds: ['d2'],
      priceChange: { mode: 'percent', value: '-5' },
    })
    expect(changed).toHaveBeenCalledOnce()
    expect(
      within(dialog)
        .getAllByRole('button')
        .map((button) => button.textContent?.trim())
        .filter(Boolean),
    ).toEqual(['完成'])
  })
})

describe('batch distribution tag dialog', () => {
  it.each([
    ['清空标签', ''],
    ['螃蟹专供', 'd1'],
  ])('sets %s as %j', async (choice, sent) => {
    const user = userEvent.setup()
    const { dialog } = await renderDialog('edit')
    await submit(dialog)
    expect(await within(dialog).findByText('请填写分发标签')).toBeTruthy()
    await user.click(within(dialog).getByRole('combobox', { name: '分发标签' }))
    await user.click(screen.getByRole('option', { name: choice }))
    calls.batchChangeAccounts.mockResolvedValue({ items: [] })
    await submit(dialog)
    await waitFor(() =>
      expect(calls.batchChangeAccounts).toHaveBeenCalledExactlyOnceWith({
        items: [
          { id: 'a1', version: 3 },
          { id: 'a2', version: 5 },
        ],
        distributionTagId: sent,
      }),
    )
    // Outside the tag scope an empty answer is a plain count.
    expect(await within(dialog).findByText('成功 0 个')).toBeTruthy()
  })
})

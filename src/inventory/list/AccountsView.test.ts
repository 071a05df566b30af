import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { defineComponent, h } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter, RouterView } from 'vue-router'
import { useIdentityStore, type Identity } from '@/client/session'
import { TooltipProvider } from '@/ui'
import { fakeService } from '@/test/service'
import type { AccountListAnswer, AccountView, GameAccount } from '@/inventory/accounts/types'
import AccountsView from './AccountsView.vue'

const calls = vi.hoisted(() => ({
  listGameAccounts: vi.fn(),
  runAccountAction: vi.fn(),
  updateAccountNotes: vi.fn(),
}))
vi.mock('@/inventory/api/gameAccounts', async (original) => ({
  ...(await original<typeof import('@/inventory/api/gameAccounts')>()),
  ...calls,
}))
vi.mock('@/inventory/api/attributeForms', () => ({
  fetchAttributeForm: vi.fn(async () => ({ groups: [], definitions: [], options: [] })),
}))

afterEach(cleanup)

const identity: Identity = {
  username: 'zhang',
  isAdmin: true,
  roles: ['admin'],
  permissions: ['account.view', 'account.mark-problem', 'account.edit', 'account.recovery-view'],
  tenantId: 't1',
  userId: 'u1',
  actorId: 'u1',
  workspace: 'tenant',
}

const account: GameAccount = {
  id: 'a1',
  number: '000101',
  version: 3,
  gameId: 'g1',
  gameName: '原神',
  status: '待上架',
  accountStatus: '正常',
  notes: '旧备注',
  createdBy: 'u1',
}

function answer(items: GameAccount[] = [account]): AccountListAnswer {
  return {
    items,
    total: items.length,
    totalSellingPrice: '100.00',
    stats: { avgStockDays: 3, statuses: [{ status: '待上架', count: 1 }], online: [] },
  }
}

async function renderView(path = '/accounts', who: Identity = identity) {
  // The session bootstrap has read the identity before any screen shows.
  const pinia = createPinia()
  setActivePinia(pinia)
  useIdentityStore().setIdentity(who)
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/accounts', component: AccountsView }],
  })
  await router.push(path)
  const view = render(
    defineComponent(() => () => h(TooltipProvider, null, () => h(RouterView))),
    { global: { plugins: [pinia, router] } },
  )
  // The reference lists load the identity first; the table waits for nothing.
  await screen.findByRole('table', { name: '账号数据' })
  return { router, ...view }
}

function lastQuery(): Record<string, unknown> {
  return calls.listGameAccounts.mock.calls.at(-1)![0] as Record<string, unknown>
}

beforeEach(() => {
  localStorage.clear()
  calls.listGameAccounts.mockImplementation(async () => answer())
  calls.runAccountAction.mockResolvedValue(undefined)
  calls.updateAccountNotes.mockResolvedValue({ ...account, notes: '新备注' })
  serve(identity)
})

function serve(who: Identity, views: AccountView[] = []) {
  return fakeService({
    'GET /auth/me': who,
    'GET /games': { items: [] },
    'GET /game-servers': { items: [] },
    'GET /employees': { items: [] },
    'GET /dictionary-items': { items: [] },
    'GET /departments': { items: [] },
    'GET /navigation/account-views': { views, version: 1 },
  })
}

describe('AccountsView', () => {
  it('turns a typed price range into the query and the stored filters', async () => {
    const user = userEvent.setup()
    await renderView()
    await screen.findByText('000101')
    expect(lastQuery()).toMatchObject({
      statuses: '待上架,已上架',
      sortBy: 'createdAt',
      page: 1,
      pageSize: 20,
    })

    await user.type(screen.getByRole('combobox', { name: '筛选账号' }), '100-500')
    expect(screen.getByRole('option', { name: '报价 100 ~ 500' })).toBeTruthy()
    await user.keyboard('{Enter}')
    await waitFor(() => expect(lastQuery()).toMatchObject({ minPrice: '100', maxPrice: '500' }))
    const stored = JSON.parse(localStorage.getItem('account-filters:tenant:t1:u1')!)
    expect(stored).toMatchObject({ minPrice: '100', maxPrice: '500', statuses: '待上架,已上架' })

    // The status row refuses to drop its last status.
    await user.click(screen.getByRole('checkbox', { name: '待上架' }))
    await waitFor(() => expect(lastQuery()).toMatchObject({ statuses: '已上架' }))
    await user.click(screen.getByRole('checkbox', { name: '已上架' }))
    expect((screen.getByRole('checkbox', { name: '已上架' }) as HTMLInputElement).checked).toBe(
      true,
    )
    expect(lastQuery()).toMatchObject({ statuses: '已上架' })
  })

  it('marks a row as a problem through its menu and reloads', async () => {
    const user = userEvent.setup()
    await renderView()
    const row = (await screen.findByText('000101')).closest('tr')!
    await user.click(within(row).getByRole('button', { name: '更多操作' }))
    await user.click(await screen.findByRole('menuitem', { name: '标记问题号' }))
    const dialog = await screen.findByRole('dialog', { name: '标记问题号' })
    const loads = calls.listGameAccounts.mock.calls.length
    await user.type(within(dialog).getByRole('textbox', { name: /问题号理由/ }), '  找回风险 ')
    await user.click(within(dialog).getByRole('button', { name: '标记问题号' }))
    await waitFor(() =>
      expect(calls.runAccountAction).toHaveBeenCalledWith('a1', 'mark-problem', {
        reason: '找回风险',
      }),
    )
    await waitFor(() => expect(calls.listGameAccounts.mock.calls.length).toBeGreaterThan(loads))
  })

  it('saves a changed remark on Enter and leaves an unchanged one alone', async () => {
    const user = userEvent.setup()
    await renderView()
    await user.click(await screen.findByRole('button', { name: '编辑账号备注' }))
    const input = screen.getByRole('textbox', { name: '账号备注' }) as HTMLInputElement
    expect(input.maxLength).toBe(1000)
    await user.type(input, ' {Enter}')
    expect(calls.updateAccountNotes).not.toHaveBeenCalled()

    await user.click(await screen.findByRole('button', { name: '编辑账号备注' }))
    const again = screen.getByRole('textbox', { name: '账号备注' })
    await user.clear(again)
    await user.type(again, '新备注{Enter}')
    await waitFor(() => expect(calls.updateAccountNotes).toHaveBeenCalledWith('a1', '新备注'))
  })

  it('adopts a filtered link into the recovery tab and rewrites the route', async () => {
    const { router } = await renderView(
      '/accounts?accountStatus=%E9%97%AE%E9%A2%98%E5%8F%B7&accountId=a9',
    )
    await waitFor(() =>
      expect(router.currentRoute.value.query).toEqual({ accountId: 'a9', tab: 'recovery' }),
    )
    await waitFor(() =>
      expect(lastQuery()).toMatchObject({
        accountStatus: '问题号',
        view: 'recovery',
        statuses: 'all',
      }),
    )
  })

  describe('with batch changes, export and saved sets', () => {
    const batcher: Identity = {
      ...identity,
      permissions: [...(identity.permissions ?? []), 'account.batch', 'account.export'],
    }
    const pressed = (dialog: HTMLElement, name: string) =>
      within(dialog).getByRole('radio', { name }).getAttribute('aria-checked')

    it('opens the price change for the ticked rows or, from the page action, by tag', async () => {
      serve(batcher)
      const user = userEvent.setup()
      await renderView('/accounts', batcher)
      await screen.findByText('000101')
      expect(screen.getByRole('button', { name: '导出 Excel' })).toHaveProperty('disabled', false)

      await user.click(screen.getByRole('checkbox', { name: '全选当前页' }))
      await user.click(screen.getByRole('button', { name: '批量操作' }))
      for (const entry of ['批量修改', '改价', '修改标签'])
        expect(
          (await screen.findByRole('menuitem', { name: entry })).hasAttribute('data-disabled'),
        ).toBe(false)
      await user.click(screen.getByRole('menuitem', { name: '改价' }))
      let dialog = await screen.findByRole('dialog', { name: '批量改价' })
      expect(pressed(dialog, '勾选的 1 个账号')).toBe('true')
      await user.click(within(dialog).getByRole('button', { name: '关闭' }))
      await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull())

      await user.click(screen.getByRole('button', { name: '按分发标签改价' }))
      dialog = await screen.findByRole('dialog', { name: '批量改价' })
      expect(pressed(dialog, '按分发标签')).toBe('true')
      expect(within(dialog).getByRole('radio', { name: '勾选的 0 个账号' })).toBeTruthy()
      expect(screen.getByText('已选 0 条')).toBeTruthy()
    })

    it('applies a saved set: its filters reach the query and its columns the table', async () => {
      serve(batcher, [
        {
          id: 'v1',
          name: '高价库存',
          tab: 'manage',
          filters: { minPrice: '500', statuses: '待上架' },
          columns: ['number', 'game', 'sellingPrice'],
        },
      ])
      const user = userEvent.setup()
      await renderView('/accounts', batcher)
      await screen.findByText('000101')
      const table = screen.getByRole('table', { name: '账号数据' })
      expect(within(table).getByRole('columnheader', { name: '账号' })).toBeTruthy()

      await user.click(await screen.findByRole('button', { name: '高价库存' }))
      await waitFor(() =>
        expect(lastQuery()).toMatchObject({ minPrice: '500', statuses: '待上架' }),
      )
      expect(within(table).queryByRole('columnheader', { name: '账号' })).toBeNull()
      expect(within(table).getByRole('columnheader', { name: /报价/ })).toBeTruthy()
      const chip = screen.getByRole('button', { name: '高价库存' })
      expect(chip.getAttribute('aria-pressed')).toBe('true')

      // A click on the active unchanged set clears the filters again.
      await user.click(chip)
      await waitFor(() => expect(lastQuery()).not.toHaveProperty('minPrice'))
    })
  })
})

import { afterEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { defineComponent, h, ref } from 'vue'
import { jsonResponse } from '@/test/fetch'
import { fakeService } from '@/test/service'
import type { AccountView } from '@/inventory/accounts/types'
import AccountSavedFilters from './AccountSavedFilters.vue'

const toast = vi.hoisted(() => ({
  success: vi.fn(),
  error: vi.fn(),
  info: vi.fn(),
  warning: vi.fn(),
  dismiss: vi.fn(),
}))
vi.mock('@/ui/toast', () => ({ notify: toast }))

afterEach(() => {
  cleanup()
  vi.unstubAllGlobals()
})

const PATH = '/navigation/account-views'
const stored: AccountView[] = [
  { id: 'm1', name: '原神待上架', tab: 'manage', filters: { gameId: 'g1', status: '待上架' } },
  { id: 'r1', name: '问题号', tab: 'recovery', filters: { accountStatus: '问题号' } },
  { id: 'm2', name: '高价', tab: 'manage', filters: { minPrice: '500' }, columns: ['number'] },
]

function serve(put: (body: { views: AccountView[]; version: number }) => Response) {
  return fakeService({
    [`GET ${PATH}`]: { views: stored, version: 4 },
    [`PUT ${PATH}`]: ({ init }: { init: RequestInit }) =>
      put(JSON.parse(init.body as string) as { views: AccountView[]; version: number }),
  })
}
const echo = (body: { views: AccountView[]; version: number }) =>
  jsonResponse({ views: body.views, version: body.version + 1 })

function renderBar(start: Record<string, string>) {
  const filters = ref(start)
  const applied: AccountView[] = []
  const cleared = vi.fn()
  render(
    defineComponent(
      () => () =>
        h(AccountSavedFilters, {
          tab: 'manage',
          filters: filters.value,
          columns: ['number', 'game'],
          suggestedName: '原神 · 待上架',
          onApply: (view: AccountView) => {
            applied.push(view)
            filters.value = view.filters
          },
          onClear: () => {
            cleared()
            filters.value = {}
          },
        }),
    ),
  )
  return { filters, applied, cleared }
}

const chip = (name: RegExp | string) => screen.findByRole('button', { name, pressed: undefined })

describe('saved filter sets', () => {
  it('marks the matching chip, shows its changes and applies or clears on click', async () => {
    serve(echo)
    const user = userEvent.setup()
    const { filters, applied, cleared } = renderBar({
      status: '待上架',
      gameId: 'g1',
      sortBy: 'number',
    })
    const first = await chip('原神待上架')
    const group = screen.getByRole('group', { name: '常用筛选' })
    // Only this tab's sets, in stored order.
    expect(
      within(group)
        .getAllByRole('button', { pressed: undefined })
        .filter((button) => button.hasAttribute('aria-pressed'))
        .map((button) => button.textContent?.trim()),
    ).toEqual(['原神待上架', '高价'])
    expect(first.getAttribute('aria-pressed')).toBe('true')
    expect(first.title).toBe('再点一次取消')
    expect(within(group).getByRole('button', { name: '保存当前筛选' })).toBeTruthy()

    filters.value = { ...filters.value, q: 'abc' }
    expect(await chip('原神待上架 · 已修改')).toBeTruthy()
    expect(within(group).getByRole('button', { name: '更新' })).toBeTruthy()
    expect(within(group).getByRole('button', { name: '另存为' })).toBeTruthy()

    // The modified chip applies its set again; then a click on it clears.
    await user.click(await chip('原神待上架 · 已修改'))
    expect(applied.map((view) => view.id)).toEqual(['m1'])
    await user.click(await chip('原神待上架'))
    expect(cleared).toHaveBeenCalledOnce()
    expect((await chip('原神待上架')).getAttribute('aria-pressed')).toBe('false')
    expect((await chip('高价')).title).toBe('点击套用，可拖动排序')
  })

  it('saves over the same-named set of the tab and sends the whole list with its version', async () => {
    const service = serve(echo)
    const user = userEvent.setup()
    renderBar({ minPrice: '800' })
    await user.click(await screen.findByRole('button', { name: '保存当前筛选' }))
    const name = await screen.findByRole('textbox', { name: '常用筛选名称' })
    expect((name as HTMLInputElement).value).toBe('原神 · 待上架')
    expect(
      screen.getByText('保存当前页签的筛选条件和表头列，存在你的账号下，换电脑登录也能用'),
    ).toBeTruthy()

    await user.clear(name)
    await user.click(screen.getByRole('button', { name: '保存' }))
    expect(await screen.findByText('请填写名称')).toBeTruthy()
    await user.type(name, '高价')
    expect(screen.getByText('已有同名的常用筛选，保存后覆盖它的条件和表头列')).toBeTruthy()
    await user.click(screen.getByRole('button', { name: '保存' }))

    await waitFor(() => expect(service.callsTo('PUT', PATH)).toHaveLength(1))
    expect(await service.bodies('PUT', PATH)).toEqual([
      {
        version: 4,
        views: [
          stored[0],
          stored[1],
          {
            id: 'm2',
            name: '高价',
            tab: 'manage',
            filters: { minPrice: '800' },
            columns: ['number', 'game'],
          },
        ],
      },
    ])
    expect((await chip('高价')).getAttribute('aria-pressed')).toBe('true')
    expect(screen.queryByRole('textbox', { name: '常用筛选名称' })).toBeNull()
  })

  it('moves a chip with Alt+arrow among the tab’s sets only', async () => {
    const service = serve(echo)
    const user = userEvent.setup()
    renderBar({})
    ;(await chip('原神待上架')).focus()
    await user.keyboard('{Alt>}{ArrowRight}{/Alt}')
    await waitFor(() => expect(service.callsTo('PUT', PATH)).toHaveLength(1))
    const [body] = (await service.bodies('PUT', PATH)) as { views: AccountView[] }[]
    expect(body!.views.map((view) => view.id)).toEqual(['m2', 'r1', 'm1'])
    expect(document.activeElement?.textContent?.trim()).toBe('原神待上架')
  })

  it('reads the list again when another device changed it meanwhile', async () => {
    const service = serve(() =>
      jsonResponse({ code: 'CONFLICT', message: '常用筛选已被修改' }, 409),
    )
    const user = userEvent.setup()
    renderBar({})
    await user.click(await screen.findByRole('button', { name: '保存当前筛选' }))
    await user.click(await screen.findByRole('button', { name: '保存' }))
    await waitFor(() => expect(service.callsTo('GET', PATH)).toHaveLength(2))
    // The prompt stays for another try.
    expect(screen.getByRole('textbox', { name: '常用筛选名称' })).toBeTruthy()
  })

  it('updates, renames and deletes the active set from its menu', async () => {
    const service = serve(echo)
    const user = userEvent.setup()
    const { filters } = renderBar({ gameId: 'g1', status: '待上架' })
    await chip('原神待上架')
    filters.value = { gameId: 'g1', status: '已上架' }
    const menu = () => screen.getByRole('button', { name: '常用筛选操作' })

    await user.click(menu())
    await user.click(await screen.findByRole('menuitem', { name: '更新为当前条件' }))
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('已更新「原神待上架」'))
    const [updated] = (await service.bodies('PUT', PATH)) as { views: AccountView[] }[]
    expect(updated!.views[0]).toEqual({
      ...stored[0],
      filters: { gameId: 'g1', status: '已上架' },
      columns: ['number', 'game'],
    })
    expect(await chip('原神待上架')).toBeTruthy()

    await user.click(menu())
    expect(screen.queryByRole('menuitem', { name: '更新为当前条件' })).toBeNull()
    await user.click(await screen.findByRole('menuitem', { name: '重命名' }))
    const name = await screen.findByRole('textbox', { name: '重命名' })
    await user.clear(name)
    await user.type(name, '高价')
    await user.click(screen.getByRole('button', { name: '保存' }))
    expect(await screen.findByText('已有同名的常用筛选')).toBeTruthy()
    await user.clear(name)
    await user.type(name, ' 原神在售 ')
    await user.click(screen.getByRole('button', { name: '保存' }))
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('已改名为「原神在售」'))
    expect(await chip('原神在售')).toBeTruthy()

    await user.click(screen.getByRole('button', { name: '常用筛选操作' }))
    await user.click(await screen.findByRole('menuitem', { name: '删除' }))
    const confirm = await screen.findByRole('dialog', { name: '删除常用筛选' })
    expect(within(confirm).getByText('删除常用筛选「原神在售」，不影响账号数据')).toBeTruthy()
    await user.click(within(confirm).getByRole('button', { name: '确认删除' }))
    await waitFor(() => expect(service.callsTo('PUT', PATH)).toHaveLength(3))
    const last = (await service.bodies('PUT', PATH))[2] as { views: AccountView[] }
    expect(last.views.map((view) => view.id)).toEqual(['r1', 'm2'])
    await waitFor(() => expect(screen.queryByRole('button', { name: /原神/ })).toBeNull())
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises, mount } from '@vue/test-utils'
import { computed, defineComponent, h, KeepAlive, nextTick, ref } from 'vue'
import type { PageAnswer, PageState, SortEntry } from '../types'
import DataTable from './DataTable.vue'

const { showErrorToast } = vi.hoisted(() => ({ showErrorToast: vi.fn() }))
vi.mock('@/client/http', async (original) => ({
  ...(await original<typeof import('@/client/http')>()),
  showErrorToast,
}))

interface Item {
  id: string
  name?: string
  n?: number
}
const columns = [
  { key: 'name', title: '名称', sorter: true },
  { key: 'n', title: '数量' },
]
const rowKey = (row: Item) => row.id
const items = (count: number, prefix = 'r'): Item[] =>
  Array.from({ length: count }, (_, i) => ({ id: `${prefix}${i}`, name: `${prefix}${i}`, n: i }))

function deferred<T>() {
  let resolve!: (value: T) => void
  let reject!: (error: unknown) => void
  const promise = new Promise<T>((ok, fail) => ((resolve = ok), (reject = fail)))
  return { promise, resolve, reject }
}

function bodyTexts(wrapper: ReturnType<typeof mount>): string[] {
  return wrapper.findAll('tbody tr').map((row) =>
    row
      .findAll('td')
      .map((td) => td.text())
      .join('|'),
  )
}

beforeEach(() => showErrorToast.mockReset())
afterEach(() => vi.useRealTimers())

describe('table loader', () => {
  it('applies only the newest answer', async () => {
    const calls: ReturnType<typeof deferred<PageAnswer<Item>>>[] = []
    const api = vi.fn(() => {
      const call = deferred<PageAnswer<Item>>()
      calls.push(call)
      return call.promise
    })
    const wrapper = mount(DataTable<Item>, {
      props: { columns, rowKey, api, paginationMode: 'server', params: { q: 'a' } },
    })
    await flushPromises()
    await wrapper.setProps({ params: { q: 'b' } })
    await flushPromises()
    expect(api).toHaveBeenCalledTimes(2)
    calls[1].resolve({ items: [{ id: 'new', name: '新' }], total: 1 })
    await flushPromises()
    calls[0].resolve({ items: [{ id: 'old', name: '旧' }], total: 1 })
    await flushPromises()
    expect(bodyTexts(wrapper)).toEqual(['新|—'])
    expect(wrapper.emitted('loaded')).toHaveLength(1)
  })

  it.each([[undefined], [-1], [Number.NaN], ['3']])(
    'treats a server answer with total %j as a failure',
    async (total) => {
      const api = vi.fn(async () => ({ items: [{ id: 'a' }], total }) as PageAnswer<Item>)
      const wrapper = mount(DataTable<Item>, {
        props: { columns, rowKey, api, paginationMode: 'server' },
      })
      await flushPromises()
      expect(wrapper.text()).toContain('暂时无法加载数据')
      expect(showErrorToast).toHaveBeenCalledWith(
        expect.objectContaining({ message: '服务端分页接口必须返回有效 total' }),
      )
      api.mockResolvedValueOnce({ items: [{ id: 'a', name: '甲' }], total: 1 })
      await wrapper
        .findAll('button')
        .find((b) => b.text() === '重试')!
        .trigger('click')
      await flushPromises()
      expect(bodyTexts(wrapper)).toEqual(['甲|—'])
    },
  )

  it('keeps the rows on show through a quiet reload, and after one that fails', async () => {
    const calls: ReturnType<typeof deferred<PageAnswer<Item>>>[] = []
    const api = vi.fn(() => {
      const call = deferred<PageAnswer<Item>>()
      calls.push(call)
      return call.promise
    })
    const wrapper = mount(DataTable<Item>, {
      props: { columns, rowKey, api, paginationMode: 'server' },
    })
    const table = wrapper.vm as unknown as { reload: (how?: { quiet?: boolean }) => Promise<void> }
    await flushPromises()
    calls[0]!.resolve({ items: [{ id: 'a', name: '甲' }], total: 1 })
    await flushPromises()

    void table.reload({ quiet: true })
    await flushPromises()
    expect(bodyTexts(wrapper)).toEqual(['甲|—'])
    expect(wrapper.emitted('update:loading')?.at(-1)).toEqual([false])
    calls[1]!.reject(new Error('lost'))
    await flushPromises()
    expect(bodyTexts(wrapper)).toEqual(['甲|—'])
    expect(showErrorToast).toHaveBeenCalledTimes(1)

    void table.reload({ quiet: true })
    await flushPromises()
    calls[2]!.resolve({
      items: [
        { id: 'b', name: '乙' },
        { id: 'a', name: '甲' },
      ],
      total: 2,
    })
    await flushPromises()
    expect(bodyTexts(wrapper)).toEqual(['乙|—', '甲|—'])
  })

  it('moves a page beyond the end back to the last page with one more request', async () => {
    const api = vi.fn(async (query: Record<string, unknown>) => ({
      items: items(query.page === 1 ? 12 : 0),
      total: 12,
    }))
    const host = { setPage: (_next: PageState) => {} }
    const wrapper = mount(DataTable<Item>, {
      props: {
        columns,
        rowKey,
        api,
        paginationMode: 'server',
        page: { pageIndex: 4, pageSize: 20 },
        'onUpdate:page': (next: PageState) => host.setPage(next),
      },
    })
    host.setPage = (next) => void wrapper.setProps({ page: next })
    await flushPromises()
    expect(api.mock.calls.map(([query]) => query.page)).toEqual([5, 1])
    expect(wrapper.props('page')).toEqual({ pageIndex: 0, pageSize: 20 })
    expect(wrapper.text()).toContain('共12条')
  })

  it('returns to the first page before the request for new filters is sent', async () => {
    const api = vi.fn(async (_query: Record<string, unknown>) => ({ items: items(20), total: 200 }))
    const wrapper = mount(DataTable<Item>, {
      props: {
        columns,
        rowKey,
        api,
        paginationMode: 'server',
        page: { pageIndex: 3, pageSize: 20 },
      },
    })
    await flushPromises()
    await wrapper.setProps({ params: { status: 'on' } })
    await flushPromises()
    expect(api.mock.calls.map(([query]) => query)).toEqual([
      { page: 4, pageSize: 20 },
      { status: 'on', page: 1, pageSize: 20 },
    ])
  })

  // The host holds page, filters and sorting as its own state (sorting written into the
  // filters), the way list screens bind them; it passes a page change back on its next render.
  function boundHost(api: (query: Record<string, unknown>) => Promise<PageAnswer<Item>>) {
    const page = ref<PageState>({ pageIndex: 2, pageSize: 20 })
    const filters = ref<Record<string, string>>({})
    const params = computed(() => ({ ...filters.value }))
    const sorting = computed<SortEntry[]>({
      get: () => (filters.value.sortBy ? [{ id: filters.value.sortBy, desc: false }] : []),
      set: (next) => (filters.value = { ...filters.value, sortBy: next[0]?.id ?? '' }),
    })
    const Host = defineComponent(
      () => () =>
        h(DataTable<Item>, {
          columns,
          rowKey,
          api,
          paginationMode: 'server',
          sortingMode: 'server',
          params: params.value,
          page: page.value,
          'onUpdate:page': (next: PageState) => (page.value = next),
          sorting: sorting.value,
          'onUpdate:sorting': (next: SortEntry[]) => (sorting.value = next),
        }),
    )
    return { wrapper: mount(Host), page, filters }
  }

  it.each<[string, (host: ReturnType<typeof boundHost>) => Promise<unknown>]>([
    ['a new search', async ({ filters }) => (filters.value = { q: '星' })],
    ['a sort click', ({ wrapper }) => wrapper.get('th button').trigger('click')],
  ])('on page 3, %s sends one request, for page 1', async (_, change) => {
    const api = vi.fn(async (_query: Record<string, unknown>) => ({ items: items(20), total: 200 }))
    const host = boundHost(api)
    await flushPromises()
    expect(api.mock.calls.map(([query]) => query.page)).toEqual([3])
    await change(host)
    await flushPromises()
    expect(api.mock.calls.slice(1).map(([query]) => query.page)).toEqual([1])
    expect(host.page.value.pageIndex).toBe(0)
  })

  it('reloads an emptied table when shown again from the tab cache and drops answers while hidden', async () => {
    let answer = deferred<PageAnswer<Item>>()
    const api = vi.fn(() => answer.promise)
    const shown = ref(true)
    const Host = defineComponent(
      () => () =>
        h(KeepAlive, null, [
          shown.value
            ? h(DataTable<Item>, { columns, rowKey, api, key: 't' })
            : h('p', { key: 'p' }),
        ]),
    )
    const wrapper = mount(Host)
    answer.resolve({ items: [{ id: 'a', name: '甲' }] })
    await flushPromises()
    expect(wrapper.text()).toContain('甲')
    answer = deferred()
    shown.value = false
    await flushPromises()
    shown.value = true
    await nextTick()
    expect(api).toHaveBeenCalledTimes(2)
    expect(wrapper.text()).not.toContain('甲')
    answer.resolve({ items: [{ id: 'b', name: '乙' }] })
    await flushPromises()
    expect(wrapper.text()).toContain('乙')
  })
  it('gives its scroll area back its scroll position when shown again from the tab cache', async () => {
    const shown = ref(true)
    const Host = defineComponent(
      () => () =>
        h(KeepAlive, null, [
          shown.value
            ? h(DataTable<Item>, { columns, rowKey, data: items(50), key: 't' })
            : h('p', { key: 'p' }),
        ]),
    )
    const wrapper = mount(Host, { attachTo: document.body })
    const area = wrapper.get<HTMLElement>('[data-table-scroll]')
    area.element.scrollTop = 300
    area.element.scrollLeft = 40
    await area.trigger('scroll')
    shown.value = false
    await nextTick()
    // Put away, the element loses its position as it does in a browser.
    area.element.scrollTop = 0
    area.element.scrollLeft = 0
    shown.value = true
    await nextTick()
    expect([area.element.scrollTop, area.element.scrollLeft]).toEqual([300, 40])
    wrapper.unmount()
  })
})

describe('rows, sorting and paging', () => {
  it('shows "0" for zero and "—" for empty, and sorts client rows by header clicks', async () => {
    const data: Item[] = [
      { id: '1', name: '第10区', n: 0 },
      { id: '2', name: '第2区', n: undefined },
      { id: '3', name: '', n: 5 },
    ]
    const wrapper = mount(DataTable<Item>, { props: { columns, rowKey, data } })
    expect(bodyTexts(wrapper)).toEqual(['第10区|0', '第2区|—', '—|5'])
    const header = wrapper.get('th button')
    await header.trigger('click')
    expect(bodyTexts(wrapper).map((row) => row.split('|')[0])).toEqual(['—', '第2区', '第10区'])
    expect(wrapper.get('th[aria-sort]').attributes('aria-sort')).toBe('ascending')
    await header.trigger('click')
    expect(bodyTexts(wrapper).map((row) => row.split('|')[0])).toEqual(['第10区', '第2区', '—'])
    await header.trigger('click')
    expect(wrapper.get('th[aria-sort]').attributes('aria-sort')).toBe('none')
  })

  it('draws a long page progressively: the first rows at once, the rest on the next frames', async () => {
    const frame = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done)))
    const wrapper = mount(DataTable<Item>, {
      props: { columns, rowKey, data: items(60), progressive: true, pagination: false },
    })
    expect(wrapper.findAll('tbody tr')).toHaveLength(32)
    await frame()
    await frame()
    await frame()
    expect(wrapper.findAll('tbody tr')).toHaveLength(60)
    // A short page, or one without the option, is drawn whole.
    await wrapper.setProps({ data: items(20) })
    expect(wrapper.findAll('tbody tr')).toHaveLength(20)
  })

  it('ignores a sort click while loading; shows the loading state instead of rows, marked busy', async () => {
    const wrapper = mount(DataTable<Item>, {
      props: { columns, rowKey, data: items(3), loading: true },
    })
    await wrapper.get('th button').trigger('click')
    expect(wrapper.emitted('update:sorting')).toBeUndefined()
    expect(bodyTexts(wrapper)).toEqual(['正在加载…'])
    expect(wrapper.get('table').attributes('aria-busy')).toBe('true')
    await wrapper.setProps({ loading: false })
    expect(wrapper.findAll('tbody tr')).toHaveLength(3)
  })

  it('clamps the client page when rows are removed and names page buttons', async () => {
    const wrapper = mount(DataTable<Item>, {
      props: { columns, rowKey, data: items(45), page: { pageIndex: 2, pageSize: 20 } },
    })
    expect(
      wrapper.findAll('button[aria-label^="第 "]').map((b) => b.attributes('aria-label')),
    ).toEqual(['第 1 页', '第 2 页', '第 3 页'])
    await wrapper.setProps({ data: items(25) })
    expect(wrapper.emitted('update:page')!.at(-1)).toEqual([{ pageIndex: 1, pageSize: 20 }])
    expect(wrapper.text()).toContain('共25条')
  })
})

describe('selection', () => {
  const mountSelectable = (props: Record<string, unknown> = {}) =>
    mount(DataTable<Item>, {
      props: {
        columns,
        rowKey,
        data: items(30),
        rowLabel: (row: Item) => row.name ?? '',
        selectable: (row: Item) => row.id !== 'r1',
        page: { pageIndex: 0, pageSize: 10 },
        'onUpdate:selection': (value: Record<string, boolean>) =>
          wrapper.setProps({ selection: value }),
        'onUpdate:page': (value: PageState) => wrapper.setProps({ page: value }),
        ...props,
      },
    })
  let wrapper: ReturnType<typeof mountSelectable>

  it('selects the selectable rows of the page, leaving out vetoed ones, and blocks while pending', async () => {
    const veto = deferred<boolean>()
    const beforeSelect = vi.fn(async (row: Item) =>
      row.id === 'r0' ? veto.promise : row.id !== 'r2',
    )
    wrapper = mountSelectable({ beforeSelect })
    const all = wrapper.get('input[aria-label="全选当前页"]')
    await all.trigger('change')
    expect(wrapper.get('input[aria-label="选择r3"]').attributes('disabled')).toBeDefined()
    expect(all.attributes('disabled')).toBeDefined()
    veto.resolve(true)
    await flushPromises()
    const selection = wrapper.props('selection') as Record<string, boolean>
    expect(Object.keys(selection).sort()).toEqual(['r0', 'r3', 'r4', 'r5', 'r6', 'r7', 'r8', 'r9'])
    expect((all.element as HTMLInputElement).indeterminate).toBe(true)
    expect(wrapper.get('input[aria-label="选择r1"]').attributes('disabled')).toBeDefined()
  })

  it('abandons a pending request when the rows change and reports veto failures', async () => {
    const veto = deferred<boolean>()
    wrapper = mountSelectable({ beforeSelect: () => veto.promise })
    await wrapper.get('input[aria-label="选择r0"]').trigger('change')
    await wrapper.setProps({ data: items(30, 's') })
    veto.resolve(true)
    await flushPromises()
    expect(wrapper.emitted('update:selection')).toBeUndefined()

    await wrapper.setProps({ beforeSelect: async () => Promise.reject(new Error('拒绝')) })
    await wrapper.get('input[aria-label="选择s0"]').trigger('change')
    await flushPromises()
    expect(wrapper.emitted('selectionError')).toHaveLength(1)
    expect(wrapper.emitted('update:selection')).toBeUndefined()
  })

  it.each([
    ['page', {}],
    ['all', { r0: true }],
  ])('with scope %s, moving to the next page leaves %j', async (scope, expected) => {
    wrapper = mountSelectable({ selectionScope: scope })
    await wrapper.get('input[aria-label="选择r0"]').trigger('change')
    await flushPromises()
    await wrapper.get('button[aria-label="下一页"]').trigger('click')
    await flushPromises()
    expect(wrapper.props('selection')).toEqual(expected)
  })

  it.each([
    ['page', { r5: true }],
    ['all', { r0: true, r5: true }],
  ])('with scope %s, rows that disappear leave the selection %j', async (scope, expected) => {
    wrapper = mountSelectable({ selectionScope: scope, selection: { r0: true, r5: true } })
    await wrapper.setProps({ data: items(30).filter((row) => row.id !== 'r0') })
    await flushPromises()
    expect(wrapper.props('selection')).toEqual(expected)
  })

  it('counts the selected rows and enables the batch menu', async () => {
    wrapper = mountSelectable({ batchOptions: [{ key: 'del', label: '删除' }] })
    await wrapper.get('input[aria-label="选择r2"]').trigger('change')
    await flushPromises()
    expect(wrapper.text()).toContain('已选 1 条')
    expect(
      wrapper
        .findAll('button')
        .find((b) => b.text() === '批量操作')!
        .attributes('disabled'),
    ).toBeUndefined()
  })
})

describe('tree, detail rows and cells', () => {
  interface Node {
    id: string
    name: string
    at?: string
    children?: Node[]
  }
  const treeColumns = [
    { key: 'name', title: '名称', sorter: true },
    { key: 'at', title: '日期', format: 'date' as const },
  ]

  it('shows sorted children of an expanded row, indented by depth', async () => {
    const data: Node[] = [
      {
        id: 'p',
        name: '父',
        children: [
          { id: 'c2', name: '乙2' },
          { id: 'c10', name: '乙10' },
        ],
      },
    ]
    const wrapper = mount(DataTable<Node>, {
      props: {
        columns: treeColumns,
        rowKey: (row: Node) => row.id,
        data,
        getChildren: (row: Node) => row.children,
        sorting: [{ id: 'name', desc: true }],
      },
    })
    expect(bodyTexts(wrapper)).toEqual(['›|父|—'])
    await wrapper.get('button[aria-label="展开"]').trigger('click')
    await wrapper.setProps({
      expanded: wrapper.emitted<[Record<string, boolean>]>('update:expanded')![0][0],
    })
    expect(bodyTexts(wrapper)).toEqual(['›|父|—', '|乙10|—', '|乙2|—'])
    expect(wrapper.get('button[aria-label="收起"]').attributes('aria-expanded')).toBe('true')
  })

  it('draws a detail row under an expanded row and prefers cell slots', () => {
    const wrapper = mount(DataTable<Node>, {
      props: {
        columns: treeColumns,
        rowKey: (row: Node) => row.id,
        data: [{ id: 'a', name: '甲', at: '2024-03-09T10:00:00Z' }],
        canExpand: () => true,
        expanded: true,
      },
      slots: {
        'cell-name': ({ value }: { value: unknown }) => `【${String(value)}】`,
        detail: ({ row }: { row: Node }) => `详情 ${row.id}`,
      },
    })
    expect(bodyTexts(wrapper)).toEqual(['›|【甲】|2024/03/09', '详情 a'])
  })
})

describe('states, selection count and keyboard', () => {
  it('keeps the height of the rows it replaces while a page loads', async () => {
    const height = vi.spyOn(HTMLElement.prototype, 'offsetHeight', 'get').mockReturnValue(720)
    let answer = deferred<PageAnswer<Item>>()
    const wrapper = mount(DataTable<Item>, {
      props: { columns, rowKey, api: () => answer.promise, paginationMode: 'server' },
    })
    answer.resolve({ items: items(20), total: 60 })
    await flushPromises()
    answer = deferred()
    await wrapper.get('button[aria-label="第 2 页"]').trigger('click')
    await flushPromises()
    expect(bodyTexts(wrapper)).toEqual(['正在加载…'])
    expect(wrapper.get('[data-table-state] td').attributes('style')).toContain('height: 720px')
    answer.resolve({ items: items(20, 's'), total: 60 })
    await flushPromises()
    expect(wrapper.findAll('tbody tr')).toHaveLength(20)
    height.mockRestore()
  })

  it.each<[string, Record<string, unknown>, string | null]>([
    ['selectable rows without batch actions', { selectable: true }, '已选 0 条'],
    ['batch actions', { batchOptions: [{ key: 'x', label: '甲' }] }, '已选 0 条'],
    ['rows that cannot be selected', {}, null],
  ])('shows the selected count with %s', (_, props, text) => {
    const wrapper = mount(DataTable<Item>, { props: { columns, rowKey, data: items(3), ...props } })
    const count = wrapper.text().match(/已选 \d+ 条/)
    expect(count?.[0] ?? null).toBe(text)
  })

  // A row with an action button and a menu button, as list screens draw them.
  const actionSlots = {
    name: ({ row }: { row: Item }) =>
      h('span', [
        h('button', { type: 'button' }, `动作 ${row.id}`),
        h('button', { type: 'button', 'aria-haspopup': 'menu' }, `菜单 ${row.id}`),
      ]),
  }
  const focused = () =>
    document.activeElement === document.body ? 'BODY' : document.activeElement?.textContent

  it('reaches the rows by Tab through one of them, moves with arrows and opens one with Enter', async () => {
    const wrapper = mount(DataTable<Item>, {
      props: { columns, rowKey, data: items(3) },
      slots: actionSlots,
      attachTo: document.body,
    })
    const rows = () => wrapper.findAll<HTMLElement>('tbody tr')
    expect(rows().map((row) => row.attributes('tabindex'))).toEqual(['0', '-1', '-1'])
    rows()[1].element.focus()
    expect(rows().map((row) => row.attributes('tabindex'))).toEqual(['-1', '0', '-1'])
    await rows()[1].trigger('keydown', { key: 'Enter' })
    expect(wrapper.emitted('rowDblclick')).toEqual([[{ id: 'r1', name: 'r1', n: 1 }]])
    // Enter on a control of the row is the control's.
    await wrapper.get('tbody tr:nth-child(2) button').trigger('keydown', { key: 'Enter' })
    expect(wrapper.emitted('rowDblclick')).toHaveLength(1)
    await rows()[1].trigger('keydown', { key: 'ArrowDown' })
    expect(document.activeElement).toBe(rows()[2].element)
    wrapper.unmount()
  })

  function reloadingTable() {
    let answer = deferred<PageAnswer<Item>>()
    const wrapper = mount(DataTable<Item>, {
      props: { columns, rowKey, api: () => answer.promise, paginationMode: 'server', params: {} },
      slots: actionSlots,
      attachTo: document.body,
    })
    return {
      wrapper,
      async load() {
        answer.resolve({ items: items(3), total: 3 })
        await flushPromises()
      },
      async reload() {
        answer = deferred()
        await wrapper.setProps({ params: { q: String(Math.random()) } })
        await flushPromises()
      },
      button: (name: string) =>
        wrapper.findAll<HTMLElement>('button').find((b) => b.text() === name)!.element,
    }
  }

  it('gives focus back to the control it was on when a reload draws the rows anew', async () => {
    const table = reloadingTable()
    await table.load()
    table.button('动作 r1').focus()
    await table.reload()
    expect(focused()).toBe('BODY')
    await table.load()
    expect(focused()).toBe('动作 r1')
    table.wrapper.unmount()
  })

  it('gives focus back to the row when a dialog opened from it closes, after the rows were reloaded', async () => {
    const table = reloadingTable()
    await table.load()
    table.button('菜单 r2').focus()
    const dialog = document.createElement('div')
    dialog.setAttribute('role', 'dialog')
    dialog.append(document.createElement('button'))
    document.body.append(dialog)
    dialog.querySelector('button')!.focus()
    await table.reload()
    await table.load()
    expect(document.activeElement).toBe(dialog.querySelector('button'))
    dialog.remove()
    await flushPromises()
    expect(focused()).toBe('菜单 r2')
    table.wrapper.unmount()
  })

  it('moves focus to a row on request, once its rows are drawn', async () => {
    const table = reloadingTable()
    await table.load()
    await table.reload()
    ;(table.wrapper.vm as unknown as { focusRow: (key: string) => void }).focusRow('r0')
    expect(focused()).toBe('BODY')
    await table.load()
    expect(focused()).toBe('菜单 r0')
    table.wrapper.unmount()
  })
})

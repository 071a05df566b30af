import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { createPinia, setActivePinia } from 'pinia'
import GamesView from './GamesView.vue'

const lookup = vi.hoisted(() => ({ listLookup: vi.fn(), saveLookup: vi.fn() }))
vi.mock('@/frame/list/lookup/lookupApi', async (original) => ({
  ...(await original<object>()),
  ...lookup,
}))
const session = vi.hoisted(() => ({ fetchIdentity: vi.fn() }))
vi.mock('@/client/session/api', async (original) => ({
  ...(await original<object>()),
  ...session,
}))

afterEach(cleanup)
beforeEach(() => {
  for (const call of Object.values({ ...lookup, ...session })) call.mockReset()
})

const GAMES = [
  {
    id: 'g1',
    name: '王者荣耀',
    code: 'WZRY',
    vendor: '腾讯',
    enabled: true,
    accountTypes: [
      { code: 'QQ', enabled: true },
      { code: 'WX', enabled: true },
      { code: 'OLD', enabled: false },
    ],
  },
  { id: 'g2', name: '逆水寒', enabled: false },
]
const SERVERS = [
  { id: 'r1', gameId: 'g1', enabled: true },
  { id: 's1', gameId: 'g1', parentId: 'r1', enabled: false },
]

function renderView(permissions: string[]) {
  session.fetchIdentity.mockResolvedValue({
    username: 'op',
    isAdmin: false,
    roles: [],
    workspace: 'platform',
    permissions,
  })
  lookup.listLookup.mockImplementation((kind: string) =>
    Promise.resolve(kind === 'games' ? GAMES : kind === 'game-servers' ? SERVERS : []),
  )
  const pinia = createPinia()
  setActivePinia(pinia)
  render(GamesView, { global: { plugins: [pinia] } })
  return screen.findByRole('table', { name: '游戏列表' })
}

const rowTexts = (table: HTMLElement) =>
  within(table)
    .getAllByRole('row')
    .slice(1)
    .map((row) =>
      within(row)
        .queryAllByRole('cell')
        .map((cell) => cell.textContent?.trim())
        .join('|'),
    )

describe('GamesView', () => {
  it('lists the games it may view with their counts and filters them by name', async () => {
    const user = userEvent.setup()
    const table = await renderView(['platform.attributes.view'])
    await waitFor(() => expect(rowTexts(table)).toHaveLength(2))
    expect(lookup.listLookup.mock.calls.map(([kind]) => kind).sort()).toEqual([
      'game-servers',
      'games',
    ])
    expect(rowTexts(table)[0]).toBe('王者荣耀ID g1|WZRY|腾讯|启用|2 个|2 个')
    expect(rowTexts(table)[1]).toContain('停用')
    expect(screen.getByText('游戏目录由平台统一维护')).toBeTruthy()
    expect(screen.queryByRole('button', { name: '新增游戏' })).toBeNull()
    expect(within(table).queryByRole('button', { name: '编辑' })).toBeNull()

    await user.type(screen.getByLabelText('搜索游戏'), ' 逆水 ')
    expect(rowTexts(table)).toEqual([expect.stringContaining('逆水寒')])
    await user.clear(screen.getByLabelText('搜索游戏'))
    await user.type(screen.getByLabelText('搜索游戏'), '原神')
    expect(within(table).getByText('没有匹配的游戏')).toBeTruthy()
  })

  it('edits a game for a catalogue manager and reloads the catalogue after the save', async () => {
    const user = userEvent.setup()
    lookup.saveLookup.mockResolvedValue({ ...GAMES[0], vendor: '腾讯游戏' })
    const table = await renderView(['platform.attributes.view', 'platform.catalog.manage'])
    expect(
      await screen.findByText('维护全平台共享的游戏、图标及属性，停用后保留历史引用'),
    ).toBeTruthy()
    expect(screen.getByRole('button', { name: '新增游戏' })).toBeTruthy()
    const [edit] = await within(table).findAllByRole('button', { name: '编辑' })
    await user.click(edit!)
    const dialog = await screen.findByRole('dialog', { name: '编辑游戏' })
    expect(within(dialog).getByText('停用资料后保留已有账号的历史引用')).toBeTruthy()
    expect((within(dialog).getByLabelText('编码') as HTMLInputElement).value).toBe('WZRY')
    const loadsBefore = lookup.listLookup.mock.calls.length

    await user.click(within(dialog).getByRole('button', { name: '保存' }))
    await waitFor(() => expect(screen.queryByRole('dialog')).toBeNull())
    expect(lookup.saveLookup).toHaveBeenCalledWith(
      'games',
      expect.objectContaining({ name: '王者荣耀', code: 'WZRY', vendor: '腾讯' }),
      'g1',
    )
    await waitFor(() => expect(lookup.listLookup.mock.calls.length).toBeGreaterThan(loadsBefore))
  })
})

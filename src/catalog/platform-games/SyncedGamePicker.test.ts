import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import SyncedGamePicker from './SyncedGamePicker.vue'

const api = vi.hoisted(() => ({
  listPlatformGames: vi.fn(),
  syncPlatformGames: vi.fn(),
  listPanzhiMatches: vi.fn(),
  runPlatformGameAction: vi.fn(),
}))
vi.mock('@/catalog/api/platformGames', () => api)
const toasts = vi.hoisted(() => ({ success: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, error: vi.fn(), info: vi.fn(), warning: vi.fn(), dismiss: vi.fn() },
}))

const GAME = {
  id: 'pg1',
  name: '王者荣耀',
  platformGameId: '88',
  opened: true,
  batchImport: null,
  status: 'disabled',
}

afterEach(cleanup)
beforeEach(() => {
  for (const call of [...Object.values(api), toasts.success]) call.mockReset()
  api.listPlatformGames.mockResolvedValue({ items: [GAME], total: 5 })
  api.listPanzhiMatches.mockResolvedValue({ items: [], ready: false })
})

describe('synced game picker', () => {
  it('lists the disabled games and searches the trimmed text', async () => {
    const user = userEvent.setup()
    render(SyncedGamePicker)
    expect(
      await screen.findByText('螃蟹目录还有 5 个未启用游戏，创建后自动带上名称、图标和平台关联'),
    ).toBeTruthy()
    expect(api.listPlatformGames).toHaveBeenLastCalledWith({ pageSize: 20, status: 'disabled' })
    api.listPlatformGames.mockResolvedValue({ items: [], total: 0 })
    await user.type(screen.getByRole('textbox', { name: '搜索已同步游戏' }), ' 王者 ')
    expect(await screen.findByText('没有匹配的未启用游戏')).toBeTruthy()
    expect(api.listPlatformGames).toHaveBeenCalledTimes(2)
    expect(api.listPlatformGames).toHaveBeenLastCalledWith({
      keyword: '王者',
      pageSize: 20,
      status: 'disabled',
    })
  })

  it('enables the chosen game and hands the answer on', async () => {
    const user = userEvent.setup()
    const result = { ...GAME, status: 'enabled', gameName: '王者荣耀' }
    api.runPlatformGameAction.mockResolvedValue(result)
    const { emitted } = render(SyncedGamePicker)
    await user.click(await screen.findByRole('button', { name: '创建王者荣耀' }))
    const dialog = await screen.findByRole('dialog', { name: '启用「王者荣耀」' })
    expect(within(dialog).getByText('盼之游戏列表尚未同步，可手动填写或留空')).toBeTruthy()
    await user.click(within(dialog).getByRole('button', { name: '确认启用' }))
    await waitFor(() => expect(emitted().created).toEqual([[result]]))
    expect(toasts.success).toHaveBeenCalledWith(
      '已创建「王者荣耀」，适配完成后在「螃蟹游戏」标记已适配',
    )
  })
})

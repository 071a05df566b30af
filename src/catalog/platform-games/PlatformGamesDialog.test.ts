import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, fireEvent, render, screen, waitFor } from '@testing-library/vue'
import { flushPromises } from '@vue/test-utils'
import type { PlatformGame } from '@/catalog/api/platformGames'
import PlatformGamesDialog from './PlatformGamesDialog.vue'

const games = vi.hoisted(() => ({
  listPlatformGames: vi.fn(),
  syncPlatformGames: vi.fn(),
  listPanzhiMatches: vi.fn(),
  runPlatformGameAction: vi.fn(),
}))
vi.mock('@/catalog/api/platformGames', () => games)
const configs = vi.hoisted(() => ({
  fetchGameConfigOverview: vi.fn(),
  syncGameConfigs: vi.fn(),
  fetchGameConfigDetail: vi.fn(),
  resolveConfigChanges: vi.fn(),
}))
vi.mock('@/catalog/api/gameConfigs', () => configs)
const agent = vi.hoisted(() => ({ readPlatformAgent: vi.fn() }))
vi.mock('@/catalog/api/platformAgent', () => agent)
const toasts = vi.hoisted(() => ({ success: vi.fn(), warning: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, error: vi.fn(), info: vi.fn(), dismiss: vi.fn() },
}))

const game = (id: string, extra: Partial<PlatformGame> = {}): PlatformGame => ({
  id,
  name: `游戏${id}`,
  platformGameId: `P${id}`,
  opened: false,
  batchImport: null,
  status: 'disabled',
  ...extra,
})

afterEach(() => {
  cleanup()
  vi.useRealTimers()
})
beforeEach(() => {
  for (const call of [...Object.values(games), ...Object.values(configs), agent.readPlatformAgent])
    call.mockReset()
  for (const call of Object.values(toasts)) call.mockReset()
  games.listPlatformGames.mockResolvedValue({ items: [game('1')], total: 1, syncing: false })
  configs.fetchGameConfigOverview.mockResolvedValue({ items: [], syncing: false })
  agent.readPlatformAgent.mockResolvedValue({ agent: null, queued: false })
})

async function renderDialog() {
  const view = render(PlatformGamesDialog, { props: { open: true } })
  await flushPromises()
  await screen.findByRole('dialog', { name: '螃蟹游戏' })
  await flushPromises()
  return view
}

const rowOf = (name: string) => screen.getByText(name).closest('tr')!

describe('platform-game table', () => {
  it('shows the batch badge only when the platform said whether it imports in batches', async () => {
    games.listPlatformGames.mockResolvedValue({
      items: [
        game('1', { batchImport: null }),
        game('2', { batchImport: false, opened: true }),
        game('3', { batchImport: true }),
      ],
      total: 3,
    })
    await renderDialog()
    expect(rowOf('游戏1').textContent).not.toMatch(/批量/)
    expect(rowOf('游戏2').textContent).toContain('不支持批量')
    expect(rowOf('游戏2').textContent).toContain('商家已开通')
    expect(rowOf('游戏3').textContent).toContain('支持批量导入')
  })

  it('asks for 20 rows and reads again 3 s after a load that says a sync runs, until closed', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    games.listPlatformGames.mockResolvedValue({ items: [game('1')], total: 1, syncing: true })
    const view = await renderDialog()
    expect(games.listPlatformGames).toHaveBeenLastCalledWith({ page: 1, pageSize: 20 })
    expect(screen.getByText('正在同步')).toBeTruthy()
    await vi.advanceTimersByTimeAsync(3000)
    expect(games.listPlatformGames).toHaveBeenCalledTimes(2)
    await view.rerender({ open: false })
    await vi.advanceTimersByTimeAsync(10_000)
    expect(games.listPlatformGames).toHaveBeenCalledTimes(2)
  })
})

describe('立即同步', () => {
  it.each([
    [{ queued: true }, 1, 'warning', '平台登录机离线，同步已排队，上线后自动执行', 2],
    [{ syncing: true }, 2, 'success', '已开始同步，完成后自动刷新', 1],
  ] as const)(
    'answered %j: %i table load(s) after 3 s',
    async (answer, loads, tone, text, agentReads) => {
      vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
      games.syncPlatformGames.mockResolvedValue(answer)
      games.listPlatformGames
        .mockResolvedValueOnce({ items: [game('1')], total: 1, syncing: false })
        .mockResolvedValue({ items: [game('1')], total: 1, syncing: false })
      await renderDialog()
      await fireEvent.click(screen.getByRole('button', { name: '立即同步' }))
      await flushPromises()
      expect(toasts[tone]).toHaveBeenCalledWith(text)
      await vi.advanceTimersByTimeAsync(3000)
      expect(games.listPlatformGames).toHaveBeenCalledTimes(loads)
      expect(agent.readPlatformAgent).toHaveBeenCalledTimes(agentReads)
    },
  )
})

describe('configuration snapshots', () => {
  it('reads the overview every 5 s while it syncs and totals the pending changes', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] })
    configs.fetchGameConfigOverview.mockResolvedValue({
      items: [
        {
          gameId: 'g1',
          gameName: '甲',
          platforms: { pangxie: { fields: 3, servers: 2, shots: 1, pending: 2 } },
        },
      ],
      syncing: true,
    })
    const view = await renderDialog()
    expect(screen.getByText('配置快照：正在同步 · 已启用游戏 1 个 · 待确认变化 2 项')).toBeTruthy()
    await vi.advanceTimersByTimeAsync(5000)
    expect(configs.fetchGameConfigOverview).toHaveBeenCalledTimes(2)
    await view.rerender({ open: false })
    await vi.advanceTimersByTimeAsync(20_000)
    expect(configs.fetchGameConfigOverview).toHaveBeenCalledTimes(2)
  })
})

describe('login-machine bar', () => {
  it.each([
    [{ agent: null, queued: false }, '尚未有平台登录机上线'],
    [
      {
        agent: { deviceName: 'PC-1', userName: '运营', online: false, lastSeenAt: '' },
        queued: true,
      },
      '平台登录机离线，平台同步任务排队等待上线后执行（游戏目录同步已排队）',
    ],
  ])('reads %j as %j', async (status, text) => {
    agent.readPlatformAgent.mockResolvedValue(status)
    await renderDialog()
    await waitFor(() => expect(screen.getByRole('status').textContent).toContain(text))
  })

  it('tells a failed read without a toast', async () => {
    agent.readPlatformAgent.mockRejectedValue(new Error('503'))
    await renderDialog()
    expect(screen.getByRole('status').textContent).toContain('未能读取平台登录机状态，可点右侧刷新')
  })
})

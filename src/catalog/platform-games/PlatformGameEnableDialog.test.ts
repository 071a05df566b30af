import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import type { PlatformGame } from '@/catalog/api/platformGames'
import PlatformGameEnableDialog from './PlatformGameEnableDialog.vue'

const api = vi.hoisted(() => ({
  listPlatformGames: vi.fn(),
  syncPlatformGames: vi.fn(),
  listPanzhiMatches: vi.fn(),
  runPlatformGameAction: vi.fn(),
}))
vi.mock('@/catalog/api/platformGames', () => api)

afterEach(cleanup)
beforeEach(() => {
  for (const call of Object.values(api)) call.mockReset()
  api.listPanzhiMatches.mockResolvedValue({
    items: [
      { id: '501', name: '王者荣耀', exact: true },
      { id: '502', name: '王者荣耀国际服', exact: false },
    ],
    ready: true,
  })
})

const GAME = {
  id: 'pg1',
  name: '王者荣耀',
  platformGameId: '88',
  opened: true,
  batchImport: true,
  status: 'disabled',
  panzhiGameId: '',
} as PlatformGame

async function renderDialog(mode: 'enable' | 'panzhi', game: PlatformGame = GAME) {
  const view = render(PlatformGameEnableDialog, { props: { open: true, mode, game } })
  const field = (await screen.findByLabelText('盼之游戏 ID')) as HTMLInputElement
  await waitFor(() => expect(screen.getByText('按名称匹配的盼之游戏，点击填入')).toBeTruthy())
  return { ...view, field }
}

describe('enable dialog', () => {
  it.each([
    ['enable', '501'],
    ['panzhi', '7'],
  ] as const)('in %s mode starts the 盼之 id at %j', async (mode, value) => {
    const { field } = await renderDialog(mode, { ...GAME, panzhiGameId: '7' })
    expect(field.value).toBe(value)
  })

  it('refuses a 盼之 id with other characters than digits', async () => {
    const user = userEvent.setup()
    const { field } = await renderDialog('panzhi')
    await user.clear(field)
    await user.type(field, '12a')
    await user.click(screen.getByRole('button', { name: '保存' }))
    expect(screen.getByText('盼之游戏 ID 只能是数字')).toBeTruthy()
    expect(api.runPlatformGameAction).not.toHaveBeenCalled()
  })

  it('accepts an empty id and hands back the enabled game', async () => {
    const user = userEvent.setup()
    const result = { ...GAME, status: 'enabled', gameName: '王者荣耀' }
    api.runPlatformGameAction.mockResolvedValue(result)
    const { field, emitted } = await renderDialog('enable')
    await user.clear(field)
    await user.click(screen.getByRole('button', { name: '确认启用' }))
    expect(api.runPlatformGameAction).toHaveBeenCalledWith('pg1', 'enable', { panzhiGameId: '' })
    await waitFor(() => expect(emitted().saved).toEqual([[result]]))
    expect(emitted()['update:open']).toEqual([[false]])
  })

  it('fills the id from a chosen match', async () => {
    const user = userEvent.setup()
    const { field } = await renderDialog('panzhi')
    const match = screen.getByRole('button', { name: '王者荣耀国际服 · 502' })
    await user.click(match)
    expect(field.value).toBe('502')
    expect(match.getAttribute('aria-pressed')).toBe('true')
  })
})

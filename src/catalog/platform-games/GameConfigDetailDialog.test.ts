import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import type { GameConfigDetail, SnapshotChange } from '@/catalog/api/gameConfigs'
import GameConfigDetailDialog from './GameConfigDetailDialog.vue'

const api = vi.hoisted(() => ({
  fetchGameConfigOverview: vi.fn(),
  syncGameConfigs: vi.fn(),
  fetchGameConfigDetail: vi.fn(),
  resolveConfigChanges: vi.fn(),
}))
vi.mock('@/catalog/api/gameConfigs', () => api)
const toasts = vi.hoisted(() => ({ success: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, error: vi.fn(), info: vi.fn(), warning: vi.fn(), dismiss: vi.fn() },
}))

const change = (id: string, status: string, fieldLabel: string): SnapshotChange => ({
  id,
  kind: 'option-added',
  status,
  fieldLabel,
  fieldKey: `k${id}`,
  after: `选项${id}`,
  detectedAt: '2026-12-01T08:00:00Z',
})
const detail = (changes: SnapshotChange[]): GameConfigDetail => ({
  gameName: '王者荣耀',
  state: {
    capturedAt: '2026-12-01T08:00:00Z',
    platformGameId: '88',
    snapshot: { fields: [], servers: [], shots: [], combos: 0 },
    changes,
  },
})

afterEach(cleanup)
beforeEach(() => {
  for (const call of [...Object.values(api), toasts.success]) call.mockReset()
  api.fetchGameConfigDetail.mockResolvedValue(
    detail([
      change('1', 'pending', '段位'),
      change('2', 'applied', '皮肤'),
      change('3', 'pending', '英雄'),
    ]),
  )
})

async function renderDialog() {
  const view = render(GameConfigDetailDialog, {
    props: { open: true, gameId: 'g1', platform: 'panzhi' },
  })
  const dialog = await screen.findByRole('dialog', { name: '王者荣耀 · 盼之配置快照' })
  await waitFor(() => expect(within(dialog).getAllByRole('row')).toHaveLength(4))
  return { ...view, dialog }
}

describe('snapshot changes', () => {
  it('lists pending changes first, newest first, and ticks only pending rows', async () => {
    const { dialog } = await renderDialog()
    const rows = within(dialog).getAllByRole('row').slice(1)
    expect(rows.map((row) => within(row).getAllByRole('cell')[2]!.textContent)).toEqual([
      '英雄k3',
      '段位k1',
      '皮肤k2',
    ])
    expect(rows.map((row) => within(row).queryAllByRole('checkbox').length)).toEqual([1, 1, 0])
    expect(within(dialog).getByRole('tab', { name: '变化（待确认 2）' })).toBeTruthy()
  })

  it.each([
    ['导入所选', 'apply', '已导入所选变化'],
    ['忽略所选', 'ignore', '已忽略所选变化'],
  ])('%s sends the ticked ids and shows the answer', async (button, action, toast) => {
    const user = userEvent.setup()
    api.resolveConfigChanges.mockResolvedValue(
      detail([
        change('1', 'applied', '段位'),
        change('2', 'applied', '皮肤'),
        change('3', 'applied', '英雄'),
      ]),
    )
    const { dialog, emitted } = await renderDialog()
    const send = within(dialog).getByRole('button', { name: button })
    expect((send as HTMLButtonElement).disabled).toBe(true)
    await user.click(within(dialog).getByRole('checkbox', { name: '全选待确认变化' }))
    await user.click(within(dialog).getByRole('checkbox', { name: '选择新增选项 英雄' }))
    await user.click(send)
    expect(api.resolveConfigChanges).toHaveBeenCalledWith('g1', 'panzhi', action, ['1'])
    await waitFor(() => expect(toasts.success).toHaveBeenCalledWith(toast))
    expect(within(dialog).queryAllByRole('checkbox', { name: /^选择/ })).toHaveLength(0)
    expect(emitted().changed).toHaveLength(1)
  })
})

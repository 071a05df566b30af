import { describe, expect, it } from 'vitest'
import type { PermissionKey } from '@/client/session'
import { platformTask, taskItem } from './taskFixtures'
import {
  checkCompletion,
  countdown,
  displayStatus,
  itemOffers,
  itemStatusText,
  rowSummary,
  taskOffers,
} from './taskText'

const NOW = Date.parse('2026-12-18T01:00:00Z')
const inMinutes = (minutes: number) => new Date(NOW + minutes * 60_000).toISOString()
const holding =
  (...keys: string[]) =>
  (key: PermissionKey) =>
    keys.includes(key)

describe('task display status', () => {
  const reviewed = taskItem({
    status: '成功',
    listing: { syncStatus: '待审核' },
  })
  it.each([
    [
      'a listing waiting for review',
      platformTask({ status: '成功', items: [reviewed] }),
      false,
      '待平台审核',
    ],
    [
      'a withdrawn listing',
      platformTask({
        status: '成功',
        items: [taskItem({ status: '成功', listing: { syncStatus: '待审核', withdrawnAt: 'x' } })],
      }),
      false,
      '成功',
    ],
    ['a future schedule', platformTask({ scheduledAt: inMinutes(90) }), true, '预约中'],
    [
      'a due schedule without a login machine',
      platformTask({ scheduledAt: inMinutes(-1) }),
      true,
      '等待登录机',
    ],
    ['a queued task with a login machine', platformTask(), false, '排队'],
    ['a running task without a login machine', platformTask({ status: '执行中' }), true, '执行中'],
  ])('%s', (_case, task, waitingAgent, shown) => {
    expect(displayStatus(task, NOW, waitingAgent)).toBe(shown)
  })

  it('reads a queued item of a store waiting for a login as 等待店铺登录', () => {
    const task = platformTask({
      channels: [{ ...platformTask().channels[0], waitingLogin: true }],
    })
    expect(itemStatusText(task, task.items[0])).toBe('等待店铺登录')
    expect(itemStatusText(platformTask(), platformTask().items[0])).toBe('排队')
  })

  it.each([
    [90, '还有 1 小时 30 分'],
    [0, '已到点，等待执行'],
    [24 * 60 + 61, '还有 1 天 1 小时'],
    [0.5, '还有 1 分'],
  ])('counts down %s minutes as %s', (minutes, text) => {
    expect(countdown(inMinutes(minutes), NOW)).toBe(text)
  })

  it('marks problems and names stores waiting for a login in the summary', () => {
    const summary = rowSummary(
      platformTask({
        accountTotal: 2,
        counts: { 失败: 1, 成功: 1 },
        waitingLoginStores: ['螃蟹·一号店'],
      }),
    )
    expect(summary).toEqual({
      text: '共 2 个账号 · 失败 1 · 成功 1 · 等待店铺登录：螃蟹·一号店',
      problem: true,
      running: true,
    })
  })
})

describe('task actions', () => {
  const sync = (status: string) => platformTask({ type: '同步账号', status, counts: {} })
  it.each([
    ['sync partly failed', sync('部分失败'), ['platforms.sync'], { retry: true, cancel: '' }],
    ['sync running', sync('执行中'), ['platforms.sync'], { retry: false, cancel: '停止同步' }],
    [
      'sync without permission',
      sync('失败'),
      ['account.listing-create'],
      { retry: false, cancel: '' },
    ],
    [
      'listing with failed and queued items',
      platformTask({ counts: { 失败: 1, 排队: 1 } }),
      ['account.listing-create'],
      { retry: true, cancel: '取消未完成明细' },
    ],
    [
      'withdrawal needs its own permission',
      platformTask({ type: '下架', counts: { 失败: 1 } }),
      ['account.listing-create'],
      { retry: false, cancel: '' },
    ],
    [
      'finished listing',
      platformTask({ status: '成功', counts: { 成功: 1 } }),
      ['account.listing-create'],
      { retry: false, cancel: '' },
    ],
  ])('%s', (_case, task, keys, offers) => {
    expect(taskOffers(task, NOW, holding(...keys))).toMatchObject({
      ...offers,
      cancelSchedule: false,
    })
  })

  it('offers only the schedule cancel while a listing is scheduled', () => {
    const task = platformTask({ scheduledAt: inMinutes(30) })
    expect(taskOffers(task, NOW, holding('account.listing-create'))).toEqual({
      retry: false,
      cancel: '',
      cancelSchedule: true,
    })
  })

  it.each([
    [
      '待人工',
      false,
      ['account.listing-create', 'account.listing-review'],
      { complete: true, retry: true, cancel: true },
    ],
    ['待人工', false, ['account.listing-create'], { complete: false, retry: true, cancel: true }],
    [
      '排队',
      true,
      ['account.listing-create', 'account.listing-review'],
      { complete: true, retry: false, cancel: true },
    ],
    [
      '排队',
      false,
      ['account.listing-create', 'account.listing-review'],
      { complete: false, retry: false, cancel: true },
    ],
    ['失败', false, ['account.listing-review'], { complete: false, retry: false, cancel: false }],
  ])('item %s (store waits %s) with %j', (status, waits, keys, offers) => {
    const task = platformTask({
      channels: [{ ...platformTask().channels[0], waitingLogin: waits }],
    })
    expect(itemOffers(task, taskItem({ status }), holding(...keys))).toEqual(offers)
  })
})

describe('manual completion form', () => {
  it.each([
    ['   ', '', { externalId: '请填写平台商品编号' }],
    ['x'.repeat(101), '', { externalId: '最多 100 个字符' }],
    ['P1', 'c'.repeat(101), { externalCode: '最多 100 个字符' }],
    [' P1 ', 'x'.repeat(100), {}],
  ])('checks %j / %j', (id, code, errors) => {
    expect(checkCompletion(id, code).errors).toEqual(errors)
  })

  it('sends the trimmed number', () => {
    expect(checkCompletion('  P1 ', ' C1 ')).toMatchObject({ externalId: 'P1', externalCode: 'C1' })
  })
})

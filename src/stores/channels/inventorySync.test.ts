import { describe, expect, it } from 'vitest'
import type { SyncStore } from '@/stores/api/channelAccounts'
import { syncLabel, syncRow } from './inventorySync'

const store = (more: Partial<SyncStore> = {}): SyncStore => ({
  id: 's1',
  enabled: true,
  channelEnabled: true,
  connectionStatus: 'verified',
  channelCode: 'pangxie',
  channelName: '螃蟹',
  storeName: '一店',
  notes: '',
  externalUserId: 'u1',
  accountType: 'merchant',
  syncStatus: '',
  ...more,
})

describe('sync rows', () => {
  it.each([
    [{ enabled: false }, '已停用', 'muted', true],
    [{ channelEnabled: false, syncStatus: '执行中' }, '已停用', 'muted', true],
    [{ connectionStatus: 'expired' as const }, '登录已失效', 'muted', true],
    [{ connectionStatus: 'connecting' as const }, '登录中', 'muted', true],
    [{ syncStatus: '排队' }, '同步中', 'warn', true],
    [{ syncStatus: '执行中' }, '同步中', 'warn', true],
    [{ syncStatus: '完成' }, '已登录', 'ok', false],
    [{ connectionStatus: 'unverified' as const, syncStatus: '排队' }, '未登录', 'muted', true],
  ])('%o shows %s', (more, label, tone, disabled) => {
    const row = syncRow(store(more))
    expect(row.badge).toEqual({ label, tone })
    expect(row.disabled).toBe(disabled)
  })

  it.each([
    [{}, '一店', undefined],
    [{ notes: '备注' }, '一店', '备注'],
    [{ storeName: '', notes: '备注' }, '备注', undefined],
    [{ storeName: '' }, 'u1', undefined],
    [{ storeName: '', externalUserId: '' }, '螃蟹', undefined],
  ])('%o is named %s', (more, name, extra) => {
    const row = syncRow(store(more))
    expect([row.name, row.extra]).toEqual([name, extra])
  })

  it('names a store in failures by platform and name or notes', () => {
    expect(syncLabel(store())).toBe('螃蟹 · 一店')
    expect(syncLabel(store({ storeName: '', notes: '备注' }))).toBe('螃蟹 · 备注')
    expect(syncLabel(store({ storeName: '' }))).toBe('螃蟹')
  })
})

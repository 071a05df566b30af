import { describe, expect, it } from 'vitest'
import type { Store } from '@/stores/api/channelAccounts'
import { DEFAULT_DISTRIBUTION } from './storeForm'
import { groupStores, storeLines, storeState } from './storeView'

function store(overrides: Partial<Store> = {}): Store {
  return {
    id: 's1',
    channelCode: 'pangxie',
    channelName: '螃蟹',
    channelEnabled: true,
    enabled: true,
    accountType: 'merchant',
    storeName: '',
    notes: '',
    externalUserId: '',
    connectionStatus: 'unverified',
    loginAccountMasked: '',
    credentialBound: false,
    sellerPhone: '',
    contactQq: '',
    contactWechat: '',
    subAccountId: '',
    distribution: null,
    updatedAt: '2026-03-02T16:05:09',
    ...overrides,
  }
}

describe('card state', () => {
  it.each([
    [{}, '未登录', true, false],
    [{ connectionStatus: 'expired' }, '登录已失效', true, false],
    [{ connectionStatus: 'connecting' }, '登录中', false, false],
    [{ connectionStatus: 'verified' }, '已登录', false, false],
    [{ enabled: false, connectionStatus: 'expired' }, '已停用', false, false],
    [{ channelEnabled: false }, '已停用 · 平台已停用', false, false],
    [{ channelEnabled: false, enabled: false }, '已停用 · 平台已停用', false, true],
  ] as [Partial<Store>, string, boolean, boolean][])(
    '%o',
    (overrides, label, canLogin, switchLocked) => {
      expect(storeState(store(overrides))).toMatchObject({ label, canLogin, switchLocked })
    },
  )
})

describe('card lines', () => {
  it('describes a store without distribution or login', () => {
    expect(storeLines(store())).toEqual([
      '未设置分发',
      '平台身份 尚未登录',
      '登录账号 未保存',
      '更新于 2026/03/02 16:05:09',
    ])
  })

  it.each([
    ['5.00', '报价 ×120% +5.00 · 每 7 天翻新'],
    ['-3.50', '报价 ×120% -3.50 · 每 7 天翻新'],
    ['0.00', '报价 ×120% · 每 7 天翻新'],
  ])('shows the markup %s as stored', (markup, line) => {
    const distribution = { ...DEFAULT_DISTRIBUTION, ratio: 120, markup, renovateEnabled: true }
    const lines = storeLines(
      store({
        distribution,
        externalUserId: 'u9',
        loginAccountMasked: '138****0000',
        credentialBound: true,
      }),
    )
    expect(lines.slice(0, 3)).toEqual([line, '平台身份 u9', '登录账号 138****0000 · 已保存密码'])
  })
})

describe('grouping', () => {
  it('follows the enabled platforms and adds unknown ones at the end', () => {
    const platforms = [
      { code: 'panzhi', name: '盼之', enabled: true },
      { code: 'old', name: '旧平台', enabled: false },
      { code: 'pangxie', name: '螃蟹', enabled: true },
      { code: 'empty', name: '空平台', enabled: true },
    ]
    const stores = [
      store({ id: 'a' }),
      store({ id: 'b', channelCode: 'old', channelName: '旧平台' }),
      store({ id: 'c', channelCode: 'panzhi', channelName: '盼之' }),
      store({ id: 'd' }),
    ]
    const groups = groupStores(platforms, stores)
    expect(groups.map((group) => [group.name, group.stores.map((s) => s.id)])).toEqual([
      ['盼之', ['c']],
      ['螃蟹', ['a', 'd']],
      ['旧平台', ['b']],
    ])
  })
})

import { describe, expect, it } from 'vitest'
import type {
  DelistPreviewItem,
  DistributionCheck,
  DistributionCheckItem,
  DistributionStore,
} from '@/inventory/accounts/types'
import type { BadgeTone } from '@/stores/channels/groupList'
import {
  countdownText,
  delistRow,
  duplicatePlatforms,
  pickerRow,
  preselectedStores,
  storeProblems,
  withoutCoveredStores,
} from './storeRows'

const NOW = new Date(2026, 11, 18, 10, 0).getTime()
const local = (...parts: [number, number, number, number, number]) =>
  new Date(...parts).toISOString()

const store = (id: string, more: Partial<DistributionStore> = {}): DistributionStore => ({
  id,
  storeName: `店${id}`,
  channelName: '螃蟹',
  channelCode: 'pangxie',
  accountType: 'merchant',
  connectionStatus: 'verified',
  ...more,
})

const checkOf = (item: Partial<DistributionCheckItem>): DistributionCheck => ({
  items: [{ storeId: 's', ...item }],
  failures: [],
})

describe('picker rows', () => {
  // case, store, check item, account count, badge, tone, selectable, second line
  type Case = [
    string,
    Partial<DistributionStore>,
    Partial<DistributionCheckItem>,
    number,
    string,
    BadgeTone,
    boolean,
    string | undefined,
  ]
  it.each<Case>([
    [
      'expired login wins',
      { connectionStatus: 'expired' },
      { listed: 2 },
      2,
      '登录已失效',
      'muted',
      false,
      undefined,
    ],
    ['connecting', { connectionStatus: 'connecting' }, {}, 1, '登录中', 'muted', false, undefined],
    [
      'never logged in',
      { connectionStatus: undefined },
      {},
      1,
      '未登录',
      'muted',
      false,
      undefined,
    ],
    ['every account on sale', {}, { listed: 2 }, 2, '已在售', 'ok', false, undefined],
    [
      'every account scheduled',
      {},
      { listed: 1, scheduled: 1, scheduledAt: local(2026, 11, 19, 9, 5) },
      2,
      '预约中',
      'warn',
      false,
      '预约 12-19 09:05 上架，可在任务中心取消',
    ],
    [
      'scheduled next year',
      {},
      { scheduled: 1, scheduledAt: local(2027, 0, 2, 8, 0) },
      1,
      '预约中',
      'warn',
      false,
      '预约 2027-01-02 08:00 上架，可在任务中心取消',
    ],
    [
      'some scheduled',
      {},
      { scheduled: 1, listed: 1 },
      3,
      '已登录',
      'ok',
      true,
      '1 个账号预约上架中',
    ],
    [
      'some on sale',
      {},
      { listed: 1, original: { code: 'P1' } },
      2,
      '已登录',
      'ok',
      true,
      '1 个账号已在售，会跳过',
    ],
    [
      'incomplete data',
      {},
      {
        problems: [
          { accountId: 'a', reason: '缺标题' },
          { accountId: 'b', reason: '缺图' },
        ],
      },
      2,
      '资料不全 2',
      'danger',
      true,
      undefined,
    ],
    ['earlier product', {}, { original: { code: 'P1' } }, 1, '已登录', 'ok', true, '原商品 P1'],
    [
      'no earlier product',
      {},
      { original: { reason: '原商品已删除' } },
      1,
      '已登录',
      'ok',
      true,
      '原商品已删除，新建商品',
    ],
    ['name and notes', { notes: '主店' }, {}, 1, '已登录', 'ok', true, '主店'],
    ['notes as the name', { storeName: '', notes: '主店' }, {}, 1, '已登录', 'ok', true, undefined],
  ])('%s', (_case, more, item, count, badge, tone, selectable, line) => {
    const row = pickerRow(store('s', more), checkOf(item), count, NOW)
    expect(row.badge).toEqual({ label: badge, tone })
    expect(!row.disabled).toBe(selectable)
    expect(row.extra).toBe(line)
  })

  it('names a store by name, notes, platform identity, then platform', () => {
    const names = [
      store('1'),
      store('2', { storeName: '', notes: '备注' }),
      store('3', { storeName: '', externalUserId: 'U3' }),
      store('4', { storeName: '' }),
    ].map((entry) => pickerRow(entry, null, 1, NOW).name)
    expect(names).toEqual(['店1', '备注', 'U3', '螃蟹'])
  })
})

describe('store choice', () => {
  it('preselects the first logged-in store of each platform', () => {
    const stores = [
      store('1', { connectionStatus: 'expired' }),
      store('2'),
      store('3'),
      store('4', { channelCode: 'panzhi', channelName: '盼之' }),
    ]
    expect(preselectedStores(stores)).toEqual(['2', '4'])
    expect(duplicatePlatforms(stores, ['2', '4'])).toEqual([])
    expect(duplicatePlatforms(stores, ['2', '3', '4'])).toEqual(['螃蟹'])
  })

  it('drops stores where every account is already on sale or scheduled once checked', () => {
    const check: DistributionCheck = {
      items: [
        { storeId: '1', listed: 1, scheduled: 1 },
        { storeId: '2', listed: 1 },
      ],
      failures: [],
    }
    expect(withoutCoveredStores(['1', '2', '3'], check, 2)).toEqual(['2', '3'])
  })

  it('splits the problems of ticked stores into store data and account data', () => {
    const check: DistributionCheck = {
      items: [
        {
          storeId: '1',
          problems: [
            {
              accountId: 'a',
              number: 'A1',
              fields: [
                { label: '卖家手机', hint: '盼之批量发布必填', store: true },
                { label: '标题', hint: '填写商品标题', store: false },
              ],
            },
            { accountId: 'b', number: 'A2', fields: [{ label: '卖家手机', store: true }] },
            { accountId: 'c', number: 'A3', reason: '缺少截图' },
          ],
        },
        { storeId: '2', problems: [{ accountId: 'a', reason: 'x' }] },
      ],
      failures: [],
    }
    const [entry, ...rest] = storeProblems([store('1'), store('2')], check, ['1'])
    expect(rest).toEqual([])
    expect(entry.storeFields).toEqual(['卖家手机'])
    expect(entry.accounts).toEqual([
      {
        accountId: 'a',
        number: 'A1',
        fields: [{ label: '标题', hint: '填写商品标题', store: false }],
      },
      {
        accountId: 'c',
        number: 'A3',
        fields: [{ label: '缺少截图', hint: '缺少截图', store: false }],
      },
    ])
  })
})

describe('take-down rows', () => {
  const item = (listings: DelistPreviewItem['listings']): DelistPreviewItem => ({
    storeId: 's',
    storeName: '店',
    channelName: '螃蟹',
    channelCode: 'pangxie',
    listings,
  })
  it.each([
    [
      'one product',
      [{ number: 'A1', syncStatus: '上架中', externalCode: 'C1', externalId: 'E1' }],
      1,
      '上架中 · C1',
      'ok',
      undefined,
    ],
    [
      'one product, several accounts',
      [{ number: 'A1', syncStatus: '上架中', externalId: 'E1' }],
      3,
      '上架中 · E1',
      'ok',
      'A1',
    ],
    ['no product', [{ number: 'A1' }], 1, '平台无商品，直接撤下', 'warn', undefined],
    [
      'several',
      [{ number: 'A1', externalId: 'E1' }, { number: 'A2' }, { number: 'A3' }],
      3,
      '3 个账号',
      'muted',
      '其中 2 个平台无商品，直接撤下',
    ],
  ] as const)('%s', (_case, listings, count, badge, tone, line) => {
    const row = delistRow(item([...listings]), count)
    expect(row.badge).toEqual({ label: badge, tone })
    expect(row.extra).toBe(line)
  })
})

describe('countdown', () => {
  const MIN = 60_000
  it.each([
    [0, '已到点，等待执行'],
    [-5 * MIN, '已到点，等待执行'],
    [30_000, '还有 1 分'],
    [59 * MIN, '还有 59 分'],
    [60 * MIN, '还有 1 小时 0 分'],
    [119 * MIN + 1, '还有 2 小时 0 分'],
    [1439 * MIN, '还有 23 小时 59 分'],
    [1440 * MIN, '还有 1 天 0 小时'],
    [(2 * 1440 + 185) * MIN, '还有 2 天 3 小时'],
  ])('%d ms left: %s', (left, text) => {
    expect(countdownText(new Date(NOW + left).toISOString(), NOW)).toBe(text)
  })
})

import { describe, expect, it } from 'vitest'
import type { StoreListing } from '@/inventory/accounts/types'
import {
  authButtonText,
  authNeeded,
  awaitingReview,
  cardBadges,
  clockText,
  inAuthStage,
  panzhiSellerPage,
  pendingPanzhiStep,
  pendingTakeDown,
  productRows,
  qrExpired,
  qrSecondsLeft,
  recheckNotice,
} from './listingRules'

const NOW = Date.parse('2026-03-01T10:00:00Z')
const at = (minutes: number) => new Date(NOW + minutes * 60_000).toISOString()

const listing = (more: Partial<StoreListing> = {}): StoreListing => ({
  id: 'l1',
  storeId: 's1',
  channelId: 'pangxie',
  channelName: '螃蟹·一号店',
  ...more,
})

describe('listing rules', () => {
  it('counts the QR seconds up and treats a spent code as expired', () => {
    const waiting = (ms: number) => ({
      status: '待扫码',
      qrExpiresAt: new Date(NOW + ms).toISOString(),
    })
    expect(qrSecondsLeft(waiting(1), NOW)).toBe(1)
    expect(qrSecondsLeft(waiting(90_400), NOW)).toBe(91)
    expect(qrSecondsLeft(waiting(-5000), NOW)).toBe(0)
    expect(qrSecondsLeft({ ...waiting(60_000), status: '授权中' }, NOW)).toBe(0)
    expect(qrExpired(waiting(0), NOW)).toBe(true)
    expect(qrExpired({ status: '授权中' }, NOW)).toBe(false)
    expect([clockText(0), clockText(65), clockText(600)]).toEqual(['0:00', '1:05', '10:00'])
  })

  const publish = { auth: { kind: 'publish', status: '待扫码' } }
  const panzhi = {
    channelId: 'panzhi',
    channelName: '盼之',
    externalId: 'G1',
    syncStatus: '待发布',
  }
  const success = (minutesAgo: number) => ({ status: '授权成功', updatedAt: at(-minutesAgo) })

  it.each<[string, Partial<StoreListing>, boolean, boolean]>([
    // name, listing, authorization stage, authorization needed
    ['螃蟹 publish scan waiting', publish, true, true],
    ['螃蟹 publish scan succeeded', { auth: { kind: 'publish', status: '授权成功' } }, true, false],
    ['螃蟹 publish once the product exists', { ...publish, externalId: 'P1' }, false, false],
    ['no product, no publish scan', {}, false, false],
    ['withdrawn', { externalId: 'P1', syncStatus: '待审核', withdrawnAt: at(-1) }, false, false],
    ['螃蟹 under review, never authorized', { externalId: 'P1', syncStatus: '待审核' }, true, true],
    ['螃蟹 on sale', { externalId: 'P1', syncStatus: '上架中' }, false, false],
    [
      '螃蟹 old success, newer sync, platform can authorize',
      {
        externalId: 'P1',
        syncStatus: '待审核',
        platformCanAuth: true,
        auth: success(11),
        lastSyncAt: at(-1),
      },
      true,
      true,
    ],
    [
      '螃蟹 young success, newer sync',
      {
        externalId: 'P1',
        syncStatus: '待审核',
        platformCanAuth: true,
        auth: success(9),
        lastSyncAt: at(-1),
      },
      true,
      false,
    ],
    [
      '螃蟹 old success, no sync since',
      {
        externalId: 'P1',
        syncStatus: '待审核',
        platformCanAuth: true,
        auth: success(30),
        lastSyncAt: at(-31),
      },
      true,
      false,
    ],
    [
      '螃蟹 platform cannot authorize',
      { externalId: 'P1', syncStatus: '待审核', platformCanAuth: false },
      true,
      false,
    ],
    ['盼之 waiting for the login scan', { ...panzhi, publishStep: '授权上号' }, true, true],
    ['盼之 login scan done', { ...panzhi, publishStep: '授权上号', auth: success(1) }, true, false],
    ['盼之 platform busy', { ...panzhi, publishStep: '平台处理中' }, false, false],
    ['盼之 relisting on the platform', { ...panzhi, publishStep: '重新发布' }, true, false],
    ['盼之 on sale', { ...panzhi, syncStatus: '上架中' }, false, false],
  ])('%s', (_name, more, stage, needed) => {
    const item = listing(more)
    expect(inAuthStage(item)).toBe(stage)
    expect(authNeeded(item, NOW)).toBe(needed)
  })

  it('names the scan button and the pending 盼之 step with its seller page', () => {
    expect(authButtonText(listing(publish))).toBe('去扫码')
    expect(authButtonText(listing({ externalId: 'P1', syncStatus: '待审核' }))).toBe('去授权')
    for (const step of ['重新发布', '重新提交账号密码', '人工处理'])
      expect(pendingPanzhiStep(listing({ ...panzhi, publishStep: step }))).toBe(step)
    expect(pendingPanzhiStep(listing({ ...panzhi, publishStep: '授权上号' }))).toBe('')
    expect(
      pendingPanzhiStep(listing({ ...panzhi, publishStep: '人工处理', syncStatus: '上架中' })),
    ).toBe('')
    expect(
      pendingPanzhiStep(listing({ ...panzhi, publishStep: '重新发布', withdrawnAt: at(-1) })),
    ).toBe('')
    expect(panzhiSellerPage('https://www.pz.example/login?x=1', 'G 1')).toBe(
      'https://www.pz.example/account/sellerDetails?goodsNo=G%201',
    )
    expect(panzhiSellerPage('', 'G1')).toBe('')
    expect(panzhiSellerPage('javascript:alert(1)', 'G1')).toBe('')
  })

  it('tells platform review and pending take-downs apart', () => {
    expect(awaitingReview(listing({ externalId: 'P', syncStatus: '待审核' }))).toBe(true)
    expect(awaitingReview(listing({ syncStatus: '待审核', publishStep: '授权上号' }))).toBe(false)
    expect(awaitingReview(listing({ syncStatus: '待审核', withdrawnAt: at(-1) }))).toBe(false)
    const selling = { status: '出售中', saleListingId: 'sold' }
    expect(pendingTakeDown(selling, listing())).toBe(true)
    expect(pendingTakeDown(selling, listing({ id: 'sold' }))).toBe(false)
    expect(pendingTakeDown(selling, listing({ withdrawnAt: at(-1) }))).toBe(false)
    expect(pendingTakeDown(selling, listing({ reviewResult: '审核被拒' }))).toBe(false)
    expect(pendingTakeDown({ ...selling, status: '已售出' }, listing())).toBe(false)
  })

  it.each<[Partial<StoreListing>, boolean, string[]]>([
    [
      { withdrawnAt: at(-1), relistError: '限流', syncStatus: '上架中' },
      false,
      ['重新上架失败:danger'],
    ],
    [{ withdrawnAt: at(-1), syncStatus: '上架中' }, false, ['已撤下:neutral']],
    [
      { syncStatus: '交易中', sale: { soldAt: at(-1) } },
      true,
      ['交易中:success', '出售中:info', '待下架:warning'],
    ],
    [
      { syncStatus: '已出售', sale: { completedAt: at(-1), returnedAt: at(-1) } },
      false,
      ['已出售:success', '已售出:success', '已退回:warning'],
    ],
    [{ reviewResult: '审核被拒' }, false, ['审核被拒:danger']],
    [{ sale: { canceledAt: at(-1) } }, false, ['—:neutral', '已取消出售:neutral']],
  ])('badges %#', (more, pending, expected) => {
    expect(cardBadges(listing(more), pending).map((b) => `${b.text}:${b.tone}`)).toEqual(expected)
  })

  it('keeps the newest approved listing per store for the figures, by platform name', () => {
    const rows = productRows([
      listing({ id: 'a', reviewResult: '审核通过', createdAt: at(-50), externalId: 'OLD' }),
      listing({
        id: 'b',
        reviewResult: '审核通过',
        createdAt: at(-5),
        externalId: 'NEW',
        syncStatus: '上架中',
        listingPrice: '180.00',
        platformViews: 0,
      }),
      listing({
        id: 'c',
        storeId: '',
        channelId: 'panzhi',
        channelName: '盼之',
        reviewResult: '审核通过',
        withdrawnAt: at(-1),
        externalCode: 'C9',
      }),
      listing({ id: 'd', storeId: 's9', reviewResult: '审核被拒' }),
    ])
    expect(
      rows.map((row) => [
        row.platform,
        row.state,
        row.listingPrice,
        row.views,
        row.favorites,
        row.product,
      ]),
    ).toEqual([
      // Pinyin order: pan before pang.
      ['盼之', '已撤下', '—', '—', '—', 'C9'],
      ['螃蟹', '上架中', '180.00', '0', '—', 'NEW'],
    ])
  })

  it.each<[Partial<StoreListing>, string, string]>([
    [{ publishWatch: { status: '查询中' } }, 'info', '平台仍在处理中，已重新开始自动查询'],
    [{ publishWatch: { status: '查询超时' } }, 'warning', '平台仍在处理中，请稍后再查'],
    [{ publishStep: '授权上号', syncStatus: '待发布' }, 'info', '平台状态：授权上号'],
    [{ syncStatus: '上架中' }, 'info', '平台状态：上架中'],
  ])('tells the publish recheck answer %#', (more, tone, text) => {
    expect(recheckNotice(listing(more))).toEqual({ tone, text })
  })
})

import { describe, expect, it } from 'vitest'
import {
  daysOnShelf,
  expectedProfit,
  formatMoney,
  isNegativeMoney,
  marginBand,
  marginPercent,
  rebindCooldownText,
  recoveryOverpaid,
  stockAge,
  storesOnSale,
  wholeDaysSince,
} from './derived'
import type { GameAccount } from './types'

const NOW = Date.parse('2026-12-15T12:00:00Z')

function account(extra: Partial<GameAccount>): GameAccount {
  return {
    id: 'a',
    number: 'A1',
    version: 1,
    gameId: 'g',
    status: '待上架',
    accountStatus: '正常',
    ...extra,
  }
}

describe('whole days', () => {
  it.each([
    ['2026-12-15T11:59:00Z', 0],
    ['2026-12-14T12:00:00Z', 1],
    ['2026-12-13T12:00:01Z', 1],
    ['2026-12-20T00:00:00Z', 0], // in the future: never negative
    ['not a date', null],
    ['', null],
    [null, null],
  ])('%s → %s', (time, days) => {
    expect(wholeDaysSince(time, NOW)).toBe(days)
  })

  it('counts stock age from the intake, else from stocking; shelf days only while listed', () => {
    expect(
      stockAge(
        account({ acquiredAt: '2026-12-05T12:00:00Z', stockedAt: '2026-12-14T00:00:00Z' }),
        NOW,
      ),
    ).toBe(10)
    expect(stockAge(account({ stockedAt: '2026-12-12T12:00:00Z' }), NOW)).toBe(3)
    expect(daysOnShelf(account({ status: '已上架', listedAt: '2026-12-13T12:00:00Z' }), NOW)).toBe(
      2,
    )
    expect(
      daysOnShelf(account({ status: '出售中', listedAt: '2026-12-13T12:00:00Z' }), NOW),
    ).toBeNull()
  })
})

describe('margin and profit', () => {
  it.each([
    ['100', '130', -30, 'poor'],
    ['100', '70', 30, 'good'],
    ['200', '175', 13, 'middling'], // 12.5 rounds up
    ['100.00', '90.01', 10, 'middling'],
    ['0', '10', null, null],
    ['', '10', null, null],
    ['100', 'abc', null, null],
    ['100', '', null, null],
  ])('selling %s, cost %s', (sellingPrice, costPrice, margin, band) => {
    const row = account({ sellingPrice, costPrice })
    expect(marginPercent(row, true)).toBe(margin)
    if (margin !== null) expect(marginBand(margin)).toBe(band)
  })

  it('is hidden from users who may not see the cost', () => {
    const row = account({ sellingPrice: '100', costPrice: '70' })
    expect(marginPercent(row, false)).toBeNull()
    expect(expectedProfit(row, false)).toBeNull()
    expect(expectedProfit(row, true)).toBe('30.00')
    expect(expectedProfit(account({ sellingPrice: '0.10', costPrice: '0.30' }), true)).toBe('-0.20')
  })

  it('prints derived money with two decimals and reads the sign from the text', () => {
    expect(formatMoney(0.1 + 0.2)).toBe('0.30')
    expect(formatMoney(-0.001)).toBe('0.00')
    expect(formatMoney(-12.5)).toBe('-12.50')
    expect(isNegativeMoney('-0.01')).toBe(true)
    expect(isNegativeMoney('0.00')).toBe(false)
    expect(isNegativeMoney(null)).toBe(false)
  })

  it('computes the over-payment of an over-settled recovery order only', () => {
    const order = { payableAmount: '100.00', paidAmount: '120.50' }
    expect(
      recoveryOverpaid(account({ recoverySettleStatus: '超额结算', recoveryOrder: order })),
    ).toBe('20.50')
    expect(
      recoveryOverpaid(account({ recoverySettleStatus: '已结算', recoveryOrder: order })),
    ).toBeNull()
  })
})

describe('row texts', () => {
  it('counts stores on sale only when some are not', () => {
    const states = [
      { channelId: 'pangxie', state: '上架中' },
      { channelId: 'panzhi', state: '审核被拒' },
      { channelId: 'pangxie', state: '交易中' },
    ]
    expect(storesOnSale(account({ status: '已上架', channelStates: states }))).toEqual({
      onSale: 2,
      total: 3,
    })
    expect(
      storesOnSale(account({ status: '已上架', channelStates: states.slice(0, 1) })),
    ).toBeNull()
    expect(storesOnSale(account({ status: '出售中', channelStates: states }))).toBeNull()
  })

  it.each([
    [
      { rebindCooldownDays: 12, rebindCooldownUntil: '2027-01-03', rebindAt: '2026-12-03' },
      '剩 12 天 · 01-03 到期',
    ],
    [{ rebindCooldownDays: 0, rebindAt: '2026-10-01' }, '无CD'],
    [{}, '—'],
  ])('rebind cooldown %#', (extra, text) => {
    expect(rebindCooldownText(account(extra))).toBe(text)
  })
})

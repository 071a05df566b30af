import { describe, expect, it } from 'vitest'
import {
  RECENT_FIELDS,
  RENOVATE_FIELDS,
  SESSION_CHECK_FIELDS,
  SYNC_FIELDS,
  callbackChanged,
  callbackText,
  callbackUrlError,
  maskSecret,
  numberFieldError,
  numbersChanged,
  numberValues,
  recentRemovalNoteShown,
  renovateText,
  type NumberField,
} from './rules'

const field = (fields: readonly NumberField[], key: string) =>
  fields.find((entry) => entry.key === key)!

describe('number field messages', () => {
  it.each([
    [RECENT_FIELDS, 'limit', '', '请输入保留数量'],
    [RECENT_FIELDS, 'limit', '1.5', '请输入整数'],
    [RECENT_FIELDS, 'limit', '0', '最少 1 条'],
    [RECENT_FIELDS, 'limit', '51', '最多 50 条'],
    [RECENT_FIELDS, 'limit', ' 50 ', null],
    [RENOVATE_FIELDS, 'delaySeconds', '0', null],
    [RENOVATE_FIELDS, 'delaySeconds', '-1', '最少 0 秒'],
    [RENOVATE_FIELDS, 'delaySeconds', '301', '最多 300 秒'],
    [RENOVATE_FIELDS, 'delaySeconds', '', '请输入下架后等待'],
    [RENOVATE_FIELDS, 'batchGapMinutes', '1440', null],
    [RENOVATE_FIELDS, 'batchGapMinutes', '1441', '最多 1440 分钟'],
    [RENOVATE_FIELDS, 'accountGapSeconds', '601', '最多 600 秒'],
    [RENOVATE_FIELDS, 'accountGapSeconds', '1e2', '请输入整数'],
    [SESSION_CHECK_FIELDS, 'intervalMinutes', '', '请输入巡检间隔'],
    [SESSION_CHECK_FIELDS, 'intervalMinutes', '61', '最多 60 分钟'],
    [SYNC_FIELDS, 'intervalMinutes', '', '请输入同步间隔'],
    [SYNC_FIELDS, 'intervalMinutes', '0', '最少 1 分钟'],
    [SYNC_FIELDS, 'intervalMinutes', '1441', '最多 1440 分钟'],
    [SYNC_FIELDS, 'intervalMinutes', '30', null],
  ])('%#: %s %s %j → %s', (fields, key, text, message) => {
    expect(numberFieldError(field(fields, key), text)).toBe(message)
  })

  it('labels the refresh fields with their unit', () => {
    expect(RENOVATE_FIELDS.map((entry) => entry.title)).toEqual([
      '下架后等待（秒）',
      '两批翻新间隔（分钟）',
      '每个号间隔（秒）',
    ])
  })
})

describe('changes', () => {
  const current = { delaySeconds: 15, batchGapMinutes: 0, accountGapSeconds: 0 }
  it.each([
    [{ delaySeconds: '15', batchGapMinutes: '0', accountGapSeconds: '0' }, false],
    [{ delaySeconds: ' 15 ', batchGapMinutes: '0', accountGapSeconds: '0' }, false],
    [{ delaySeconds: '15', batchGapMinutes: '0', accountGapSeconds: '2' }, true],
    [{ delaySeconds: '', batchGapMinutes: '0', accountGapSeconds: '0' }, true],
  ])('%# %j → %s', (texts, changed) => {
    expect(numbersChanged(RENOVATE_FIELDS, current, texts)).toBe(changed)
  })

  it('sends the entered numbers as numbers', () => {
    expect(
      numberValues(RENOVATE_FIELDS, {
        delaySeconds: '0',
        batchGapMinutes: ' 5',
        accountGapSeconds: '9',
      }),
    ).toEqual({ delaySeconds: 0, batchGapMinutes: 5, accountGapSeconds: 9 })
  })

  it.each([
    [8, '5', true],
    [8, '9', false],
    [8, '8', false],
    [8, '0', false],
    [8, '', false],
  ])('recent pages %i → %j: removal note %s', (limit, text, shown) => {
    expect(recentRemovalNoteShown(limit, text)).toBe(shown)
  })

  it.each([
    ['https://cs.example.com/hook', false, false],
    ['  https://cs.example.com/hook  ', false, false],
    ['https://cs.example.com/hook', true, true],
    ['', false, true],
  ])('callback %j regenerate %s → changed %s', (url, regenerate, changed) => {
    expect(
      callbackChanged({ url: 'https://cs.example.com/hook', secret: 's' }, url, regenerate),
    ).toBe(changed)
  })
})

describe('callback address', () => {
  it.each([
    ['', null],
    ['   ', null],
    ['http://a', null],
    [' https://cs.example.com/hook?x=1 ', null],
    ['ftp://cs.example.com', '须为 http 或 https 开头的完整网址'],
    ['https://', '须为 http 或 https 开头的完整网址'],
    ['https://cs.example.com/a b', '须为 http 或 https 开头的完整网址'],
    ['cs.example.com', '须为 http 或 https 开头的完整网址'],
    [`https://${'a'.repeat(492)}`, null],
    [`https://${'a'.repeat(493)}`, '最多500字'],
  ])('%j → %s', (url, message) => {
    expect(callbackUrlError(url)).toBe(message)
  })
})

describe('value texts', () => {
  it('shows the refresh timing in the row order, not the field order', () => {
    expect(renovateText({ delaySeconds: 15, batchGapMinutes: 3, accountGapSeconds: 7 })).toBe(
      '下架后等待 15 秒再上架 · 每个号间隔 7 秒 · 两批翻新间隔 3 分钟',
    )
  })

  it('shows an empty callback address as not pushing', () => {
    expect(callbackText({ url: '', secret: '' })).toBe('未配置，不推送')
    expect(callbackText({ url: 'https://a.b', secret: '' })).toBe('https://a.b')
  })

  it('masks the secret after its first 9 characters', () => {
    expect(maskSecret('0123456789abcdef')).toBe('012345678••••••••')
  })
})

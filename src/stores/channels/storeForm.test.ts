import { describe, expect, it } from 'vitest'
import type { Store } from '@/stores/api/channelAccounts'
import {
  nextRange,
  nextWindow,
  storeBody,
  storeForm,
  storeFormErrors,
  type StoreForm,
} from './storeForm'

const base = () => storeForm(null, 'pangxie')

type Edit = (form: StoreForm) => void

describe('store editor validation', () => {
  const cases: [string, Edit, string, string | undefined][] = [
    ['no platform', (f) => (f.channelCode = ''), 'channelCode', '请选择平台'],
    ['QQ starting with 0', (f) => (f.contactQq = '012345'), 'contactQq', '须为 5 到 12 位数字'],
    ['QQ of 13 digits', (f) => (f.contactQq = '1234567890123'), 'contactQq', '须为 5 到 12 位数字'],
    ['QQ of 5 digits', (f) => (f.contactQq = '12345'), 'contactQq', undefined],
    [
      'WeChat with a dot',
      (f) => (f.contactWechat = 'ab.cdef'),
      'contactWechat',
      '只能包含字母、数字、下划线或短横线',
    ],
    ['WeChat of 4', (f) => (f.contactWechat = 'ab_c'), 'contactWechat', '5 到 30 位'],
    [
      'long cURL',
      (f) => ((f.loginMode = 'session'), (f.curl = 'x'.repeat(65537))),
      'curl',
      '内容过长',
    ],
    [
      'long account',
      (f) => (f.loginAccount = ` ${'a'.repeat(101)} `),
      'loginAccount',
      '最多 100 个字符',
    ],
    [
      'account of 100 in spaces',
      (f) => (f.loginAccount = ` ${'a'.repeat(100)} `),
      'loginAccount',
      undefined,
    ],
    ['long password', (f) => (f.password = 'p'.repeat(65)), 'password', '最多 64 个字符'],
    ['long notes', (f) => (f.notes = '备'.repeat(1001)), 'notes', '最多 1000 个字'],
    [
      'phone with letters',
      (f) => (f.sellerPhone = '138abc'),
      'sellerPhone',
      '只能包含数字、加号或短横线，5 到 20 位',
    ],
    ['phone with + and -', (f) => (f.sellerPhone = '+86-138'), 'sellerPhone', undefined],
    ['long store name', (f) => (f.storeName = '店'.repeat(51)), 'storeName', '最多 50 个字'],
    [
      'sub-account with space',
      (f) => (f.subAccountId = 'a b'),
      'subAccountId',
      '只能包含字母、数字、下划线或短横线',
    ],
    [
      'fractional delay',
      (f) => (f.distribution.listDelayMinutes = '1.5'),
      'distribution.listDelayMinutes',
      '须为整数',
    ],
    [
      'interval over 600',
      (f) => (f.distribution.intervalSeconds = '601'),
      'distribution.intervalSeconds',
      '最大 600',
    ],
    [
      'period 0 days',
      (f) => (f.distribution.renovateAfterDays = '0'),
      'distribution.renovateAfterDays',
      '最小 1',
    ],
    ['ratio empty', (f) => (f.distribution.ratio = ''), 'distribution.ratio', '须为整数'],
    [
      'markup of three decimals',
      (f) => (f.distribution.markup = '1.234'),
      'distribution.markup',
      '须为金额，最多两位小数，可为负数',
    ],
    ['negative markup', (f) => (f.distribution.markup = '-12.5'), 'distribution.markup', undefined],
    [
      'no window',
      (f) => (f.distribution.renovateWindows = []),
      'distribution.renovateWindows',
      '至少一段',
    ],
    [
      'window 24:00',
      (f) => (f.distribution.renovateWindows = [{ start: '24:00', end: '23:00' }]),
      'distribution.renovateWindows.0.start',
      '格式为 HH:MM',
    ],
    [
      'window 22:00 to 09:00',
      (f) => (f.distribution.renovateWindows = [{ start: '22:00', end: '09:00' }]),
      'distribution.renovateWindows.0.end',
      '须晚于开始时间',
    ],
    [
      'range max = min',
      (f) =>
        (f.distribution.priceRanges = [{ min: '100', max: '100.00', ratio: '100', markup: '0' }]),
      'distribution.priceRanges.0.max',
      '须大于最小价格',
    ],
    [
      'range without max',
      (f) => (f.distribution.priceRanges = [{ min: '100', max: '', ratio: '100', markup: '0' }]),
      'distribution.priceRanges.0.max',
      undefined,
    ],
    [
      'negative range min',
      (f) => (f.distribution.priceRanges = [{ min: '-1', max: '', ratio: '100', markup: '0' }]),
      'distribution.priceRanges.0.min',
      '须为金额，最多两位小数',
    ],
    [
      'range markup',
      (f) => (f.distribution.priceRanges = [{ min: '0', max: '', ratio: '100', markup: 'x' }]),
      'distribution.priceRanges.0.markup',
      '须为金额，最多两位小数，可为负数',
    ],
  ]
  it.each(cases)('%s', (_name, edit, path, message) => {
    const form = base()
    edit(form)
    expect(storeFormErrors(form, { editing: false })[path]).toBe(message)
  })

  it('accepts the defaults of a new store', () => {
    expect(storeFormErrors(base(), { editing: false })).toEqual({})
  })
})

describe('proposed windows and ranges', () => {
  it.each([
    ['23:30', { start: '00:00', end: '23:00' }],
    ['12:00', { start: '12:00', end: '23:00' }],
  ])('after a window ending at %s', (end, proposal) => {
    expect(nextWindow([{ start: '09:00', end }])).toEqual(proposal)
  })

  it('starts a range at the last range maximum, else at 0', () => {
    expect(nextRange([])).toEqual({ min: '0', max: '', ratio: '100', markup: '0' })
    expect(nextRange([{ min: '0', max: '50', ratio: '100', markup: '0' }]).min).toBe('50')
  })
})

describe('the body sent', () => {
  const stored = {
    id: 's1',
    channelCode: 'pangxie',
    accountType: 'personal',
    subAccountId: 'sub-1',
    storeName: '一店',
    distribution: null,
  } as unknown as Store

  it('empties the sub-account of a personal store on 螃蟹', () => {
    const body = storeBody(storeForm(stored, ''), true)
    expect(body).toMatchObject({ accountType: 'personal', subAccountId: '' })
  })

  it('sends merchant on other platforms and credentials only when entered', () => {
    const form = storeForm(stored, '')
    form.channelCode = 'panzhi'
    form.password = 'secret'
    form.loginAccount = '  '
    const body = storeBody(form, true)
    expect(body).toMatchObject({
      accountType: 'merchant',
      subAccountId: 'sub-1',
      password: 'secret',
    })
    expect('loginAccount' in body).toBe(false)
    expect('password' in storeBody(form, false)).toBe(false)
  })

  it('turns whole numbers into numbers and keeps amounts as text', () => {
    const form = base()
    form.distribution.priceRanges = [{ min: '10', max: '', ratio: '120', markup: '-1.5' }]
    expect(storeBody(form, false).distribution).toMatchObject({
      listDelayMinutes: 0,
      intervalSeconds: 3,
      ratio: 100,
      markup: '0.00',
      priceRanges: [{ min: '10', max: '', ratio: 120, markup: '-1.5' }],
    })
  })
})

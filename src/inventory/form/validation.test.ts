import { describe, expect, it } from 'vitest'
import { NO_CHOICE, type FormField } from './types'
import { validateField } from './validation'
import { collectValues, initialValues, normalizeValue } from './values'

const field = (extra: Partial<FormField>): FormField => ({ name: 'f', label: '名称', ...extra })

describe('validateField', () => {
  it.each<[string, Partial<FormField>, unknown, string | undefined]>([
    ['empty required text', { required: true }, '  ', '请填写名称'],
    ['no-choice required select', { type: 'select', required: true }, NO_CHOICE, '请填写名称'],
    ['empty required list', { type: 'checkbox_group', required: true }, [], '请填写名称'],
    ['null required image', { type: 'image', required: true }, null, '请填写名称'],
    [
      'empty list with its own message',
      { type: 'multi_select', required: true, requiredMessage: '请选择账号标签' },
      [],
      '请选择账号标签',
    ],
    ['required switch set to false', { type: 'switch', required: true }, false, undefined],
    ['required number 0', { type: 'number', required: true }, 0, undefined],
    ['text under minLength', { minLength: 3 }, 'ab', '请输入符合长度要求的内容'],
    ['text over maxLength', { maxLength: 2 }, 'abc', '请输入符合长度要求的内容'],
    ['5 emoji within maxLength 5', { maxLength: 5 }, '😀😀😀😀😀', undefined],
    ['6 emoji over maxLength 5', { maxLength: 5 }, '😀😀😀😀😀😀', '请输入符合长度要求的内容'],
    ['number below min', { type: 'number', min: 1 }, 0, '请输入符合范围要求的数字'],
    ['number above max', { type: 'number', max: 10 }, 11, '请输入符合范围要求的数字'],
    [
      'fraction in integer field',
      { type: 'number', integer: true },
      1.5,
      '请输入符合范围要求的数字',
    ],
    ['disabled empty required', { required: true, disabled: true }, '', undefined],
    ['empty optional with limits', { minLength: 2, optionalValue: true }, null, undefined],
  ])('%s', (_, extra, value, expected) => {
    expect(validateField(field(extra), value)).toBe(expected)
  })

  it('asks for a phase requirement only in that phase', () => {
    const intake = field({ requiredOnIntake: true, optionalValue: true })
    expect(validateField(intake, null, 'intake')).toBe('此步骤必填')
    expect(validateField(intake, null, 'listing')).toBeUndefined()
    expect(validateField(intake, null)).toBeUndefined()
    const listing = field({ requiredOnListing: true, required: true })
    expect(validateField(listing, '', 'listing')).toBe('此步骤必填')
  })

  it('lets an old value that breaks a tightened rule pass until it changes', () => {
    const tightened = field({ maxLength: 3, initialValue: '旧的长数据' })
    expect(validateField(tightened, '旧的长数据')).toBeUndefined()
    expect(validateField(tightened, '新的长数据')).toBe('请输入符合长度要求的内容')
    expect(validateField(tightened, '短')).toBeUndefined()
    const list = field({ type: 'number', max: 5 })
    expect(validateField(list, 9, undefined, 9)).toBeUndefined()
  })
})

describe('values', () => {
  it('starts each kind with its initial value', () => {
    const fields: FormField[] = [
      { name: 'given', label: '', initialValue: 'x' },
      { name: 'fromInitial', label: '', initialValue: 'ignored' },
      { name: 'optional', label: '', optionalValue: true },
      { name: 'switch', label: '', type: 'switch' },
      { name: 'number', label: '', type: 'number' },
      { name: 'select', label: '', type: 'select' },
      { name: 'text', label: '' },
    ]
    expect(initialValues(fields, { fromInitial: 'host' })).toEqual({
      given: 'x',
      fromInitial: 'host',
      optional: null,
      switch: true,
      number: 0,
      select: NO_CHOICE,
      text: '',
    })
  })

  it('normalizes empty markers and leaves disabled fields out of the collection', () => {
    const optional = field({ optionalValue: true })
    expect([NO_CHOICE, '', Number.NaN, undefined].map((v) => normalizeValue(optional, v))).toEqual([
      null,
      null,
      null,
      null,
    ])
    expect(normalizeValue(field({}), NO_CHOICE)).toBe('')
    expect(normalizeValue(field({}), 0)).toBe(0)
    const fields: FormField[] = [
      { name: 'a', label: '', type: 'select' },
      { name: 'b', label: '', disabled: true },
    ]
    expect(collectValues(fields, { a: NO_CHOICE, b: 'kept out' })).toEqual({ a: '' })
  })
})

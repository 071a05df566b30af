import { describe, expect, it } from 'vitest'
import {
  initialCredentialsFailure,
  registrationFailure,
  signInFailure,
  type RegistrationForm,
} from './credentialRules'
import {
  MAX_REMEMBERED,
  readRememberedAccounts,
  REMEMBER_FOR_MS,
  REMEMBERED_ACCOUNTS_KEY,
  rememberSignIn,
  suggestedNames,
} from './rememberedAccounts'

const DAY = 24 * 60 * 60 * 1000
const NOW = Date.UTC(2030, 5, 1)

function memoryStorage(initial?: unknown) {
  const items = new Map<string, string>()
  if (initial !== undefined) {
    items.set(
      REMEMBERED_ACCOUNTS_KEY,
      typeof initial === 'string' ? initial : JSON.stringify(initial),
    )
  }
  return {
    items,
    getItem: (key: string) => items.get(key) ?? null,
    setItem: (key: string, value: string) => void items.set(key, value),
    removeItem: (key: string) => void items.delete(key),
    stored: () => JSON.parse(items.get(REMEMBERED_ACCOUNTS_KEY) ?? 'null') as unknown,
  }
}

describe('remembered sign-in names', () => {
  it.each<[string, unknown, string[]]>([
    [
      'expired and broken entries are dropped',
      [
        { username: 'fresh', expires: NOW + DAY },
        { username: 'old', expires: NOW - 1 },
        { username: 7, expires: NOW + DAY },
        { username: 'no-date', expires: '2030-07-01' },
        null,
      ],
      ['fresh'],
    ],
    ['a single object is a list of one', { username: 'solo', expires: NOW + DAY }, ['solo']],
    ['text that is not JSON', '{not json', []],
  ])('%s', (_, stored, names) => {
    const storage = memoryStorage(stored)
    expect(readRememberedAccounts(storage, NOW).map((account) => account.username)).toEqual(names)
  })

  it('writes the cleaned list back and removes the key when nothing is left', () => {
    const storage = memoryStorage([
      { username: 'a', expires: NOW + DAY },
      { username: 'b', expires: NOW - DAY },
    ])
    readRememberedAccounts(storage, NOW)
    expect(storage.stored()).toEqual([{ username: 'a', expires: NOW + DAY }])
    readRememberedAccounts(storage, NOW + 2 * DAY)
    expect(storage.items.has(REMEMBERED_ACCOUNTS_KEY)).toBe(false)
  })

  it('remembers a name for 15 days, newest first, at most 5', () => {
    const storage = memoryStorage()
    for (const [index, name] of ['u1', 'u2', 'u3', 'u4', 'u5', 'u6'].entries()) {
      rememberSignIn(name, true, storage, NOW + index)
    }
    const names = readRememberedAccounts(storage, NOW + 10).map((account) => account.username)
    expect(names).toEqual(['u6', 'u5', 'u4', 'u3', 'u2'])
    expect(names).toHaveLength(MAX_REMEMBERED)

    rememberSignIn('u3', true, storage, NOW + 20)
    expect(readRememberedAccounts(storage, NOW + 20)[0]).toEqual({
      username: 'u3',
      expires: NOW + 20 + REMEMBER_FOR_MS,
    })
    expect(readRememberedAccounts(storage, NOW + 20 + REMEMBER_FOR_MS)).toEqual([])
  })

  it('forgets a name signed in without the remember flag', () => {
    const storage = memoryStorage([
      { username: 'keep', expires: NOW + DAY },
      { username: 'drop', expires: NOW + DAY },
    ])
    rememberSignIn('drop', false, storage, NOW)
    expect(readRememberedAccounts(storage, NOW).map((account) => account.username)).toEqual([
      'keep',
    ])
    rememberSignIn('keep', false, storage, NOW)
    expect(storage.items.has(REMEMBERED_ACCOUNTS_KEY)).toBe(false)
  })

  it.each<[string, string[]]>([
    ['', ['Alice', 'bob', 'alina']],
    ['bob', ['Alice', 'bob', 'alina']],
    ['AL', ['Alice', 'alina']],
    ['zed', []],
  ])('typing %j offers %j', (typed, offered) => {
    expect(suggestedNames(['Alice', 'bob', 'alina'], typed)).toEqual(offered)
  })
})

describe('form rules', () => {
  it.each([
    [{ username: ' ', password: 'x' }, '请输入登录账号'],
    [{ username: '', password: '' }, '请输入登录账号'],
    [{ username: 'alice', password: '' }, '请输入密码'],
    [{ username: 'alice', password: ' ' }, null],
  ])('sign-in %o → %s', (form, message) => {
    expect(signInFailure(form)).toBe(message)
  })

  const registration: RegistrationForm = {
    companyName: ' 星河游戏 ',
    contactName: '李雷',
    phone: '13812345678',
    username: 'star.lee',
    password: 'secret-123',
    confirmPassword: 'secret-123',
  }
  it.each<[string, Partial<RegistrationForm>, string | null]>([
    ['a complete form', {}, null],
    ['no company', { companyName: '   ' }, '请输入公司名称'],
    ['a 51-character company', { companyName: '星'.repeat(51) }, '公司名称最多 50 字'],
    ['a 21-character contact', { contactName: '李'.repeat(21) }, '联系人最多 20 字'],
    ['a phone whose second digit is 2', { phone: '12812345678' }, '请输入 11 位手机号'],
    ['a 10-digit phone', { phone: '1381234567' }, '请输入 11 位手机号'],
    [
      'a name starting with a digit',
      { username: '1star' },
      '4–32 位，字母开头，可含字母、数字和 . _ -',
    ],
    ['a 3-character name', { username: 'abc' }, '4–32 位，字母开头，可含字母、数字和 . _ -'],
    ['a short password', { password: 'short', confirmPassword: 'short' }, '密码至少 8 位'],
    [
      'a 73-character password',
      { password: 'p'.repeat(73), confirmPassword: 'p'.repeat(73) },
      '密码最多 72 位',
    ],
    ['no confirmation', { confirmPassword: '' }, '请再次输入密码'],
    ['another confirmation', { confirmPassword: 'secret-124' }, '两次输入的密码不一致'],
    ['several faults: the first in field order', { phone: '', username: '' }, '请输入 11 位手机号'],
  ])('registration: %s', (_, change, message) => {
    expect(registrationFailure({ ...registration, ...change })).toBe(message)
  })

  it.each<[string, string, string, string, string | null]>([
    ['24 Chinese characters are 72 bytes', 'newname', '密'.repeat(24), '密'.repeat(24), null],
    [
      '25 Chinese characters are too many',
      'newname',
      '密'.repeat(25),
      '密'.repeat(25),
      '密码需为 8–72 字节',
    ],
    ['7 bytes are too few', 'newname', 'pass123', 'pass123', '密码需为 8–72 字节'],
    ['no name', '', 'password1', 'password1', '请输入新登录账号'],
    [
      'a name with a space',
      'new name',
      'password1',
      'password1',
      '账号需为 4–32 位，字母开头，可含字母、数字和 . _ -，区分大小写',
    ],
    ['the initial name', 'admin', 'password1', 'password1', '请设置与初始账号不同的新账号'],
    ['the initial name in other case', 'Admin', 'password1', 'password1', null],
    ['no password', 'newname', '', '', '请输入新密码'],
    ['no confirmation', 'newname', 'password1', '', '请再次输入新密码'],
    ['another confirmation', 'newname', 'password1', 'password2', '两次密码不一致'],
  ])('first credentials: %s', (_, username, password, confirmPassword, message) => {
    expect(initialCredentialsFailure({ username, password, confirmPassword }, 'admin')).toBe(
      message,
    )
  })
})

import { describe, expect, it } from 'vitest'
import {
  NO_CHOICE,
  avatarCaption,
  avatarFileAccepted,
  chooseBuiltIn,
  passwordChangeErrors,
  profileErrors,
  resetPasswordErrors,
} from './rules'
import { avatarPicture, BUILTIN_AVATAR_IDS } from '@/ui/builtinAvatars'
import { deviceName } from './devices'

const CURRENT = 'Old-pass-1'

describe('the own password change', () => {
  it.each([
    ['all empty', '', '', '', ['请输入当前密码', '请输入新密码', '请再次输入新密码']],
    ['7 ASCII characters', CURRENT, '1234567', '1234567', [undefined, '新密码需为8–72字节']],
    ['73 bytes', CURRENT, 'x'.repeat(73), 'x'.repeat(73), [undefined, '新密码需为8–72字节']],
    ['the current one again', CURRENT, CURRENT, CURRENT, [undefined, '新密码不能与当前密码相同']],
    [
      'a different confirmation',
      CURRENT,
      'New-pass-1',
      'New-pass-2',
      [undefined, undefined, '两次输入的新密码不一致'],
    ],
    ['three Chinese characters (9 bytes)', CURRENT, '新密码', '新密码', []],
    ['exactly 72 bytes', CURRENT, '密'.repeat(24), '密'.repeat(24), []],
  ])('%s', (_, currentPassword, newPassword, confirmPassword, messages) => {
    const errors = passwordChangeErrors({ currentPassword, newPassword, confirmPassword })
    expect([errors.currentPassword, errors.newPassword, errors.confirmPassword]).toEqual([
      ...messages,
      ...Array(3 - messages.length).fill(undefined),
    ])
  })
})

describe('the administrator reset', () => {
  it.each([
    ['empty', '', '', ['请输入新密码', '请再次输入新密码']],
    ['too short', 'short', 'short', ['新密码需为8–72字节', undefined]],
    ['not equal', 'Reset-pass-1', 'Reset-pass-2', [undefined, '两次输入的新密码不一致']],
    ['fine', 'Reset-pass-1', 'Reset-pass-1', [undefined, undefined]],
  ])('%s', (_, newPassword, confirmPassword, messages) => {
    const errors = resetPasswordErrors({ newPassword, confirmPassword })
    expect([errors.newPassword, errors.confirmPassword]).toEqual(messages)
  })
})

describe('the profile fields', () => {
  it.each([
    ['an empty e-mail', { email: '' }, {}],
    ['"abc"', { email: 'abc' }, { email: '请输入有效的邮箱地址' }],
    ['two at signs', { email: 'a@b@c.cn' }, { email: '请输入有效的邮箱地址' }],
    ['no dotted domain', { email: 'a@b' }, { email: '请输入有效的邮箱地址' }],
    ['a plain address', { email: ' ops@example.com ' }, {}],
    ['a blank name', { displayName: '   ' }, { displayName: '请输入显示名称' }],
    ['80 Chinese characters', { displayName: '青'.repeat(80) }, {}],
    ['81 characters', { displayName: 'n'.repeat(81) }, { displayName: '显示名称最多80字' }],
    ['a 33-character phone', { phone: '1'.repeat(33) }, { phone: '联系电话最多32字' }],
  ])('%s', (_, change, errors) => {
    expect(profileErrors({ displayName: '阿青', email: '', phone: '', ...change })).toEqual(errors)
  })
})

describe('the avatar choice', () => {
  it('choosing the current built-in avatar again leaves nothing to save', () => {
    expect(chooseBuiltIn('builtin:03', 'builtin:03')).toEqual(NO_CHOICE)
    expect(chooseBuiltIn('builtin:03', 'builtin:04')).toEqual({
      pending: 'builtin:04',
      fileName: '',
    })
    expect(chooseBuiltIn(undefined, 'builtin:01').pending).toBe('builtin:01')
  })

  it('a built-in choice drops the picked file', () => {
    const fromFile = { pending: 'data:image/png;base64,AAAA', fileName: 'me.png' }
    expect(avatarCaption(fromFile)).toBe('me.png')
    const next = chooseBuiltIn('data:image/png;base64,BBBB', 'builtin:02')
    expect(next.fileName).toBe('')
    expect(avatarCaption(next)).toBe('待保存')
    expect(avatarCaption(NO_CHOICE)).toBe('当前头像')
  })

  it.each([
    ['a 3 MiB JPEG', { type: 'image/jpeg', size: 3 * 1024 * 1024 }, false],
    ['a JPEG of exactly 2 MiB', { type: 'image/jpeg', size: 2 * 1024 * 1024 }, true],
    ['a small PNG', { type: 'image/png', size: 1200 }, true],
    ['a tiny GIF', { type: 'image/gif', size: 10 }, false],
    ['an SVG', { type: 'image/svg+xml', size: 10 }, false],
  ])('%s', (_, file, accepted) => {
    expect(avatarFileAccepted(file)).toBe(accepted)
  })

  it('twelve built-in pictures, and built-in ids beyond them have none', () => {
    expect(BUILTIN_AVATAR_IDS).toHaveLength(12)
    expect(BUILTIN_AVATAR_IDS[0]).toBe('builtin:01')
    expect(BUILTIN_AVATAR_IDS[11]).toBe('builtin:12')
    const pictures = new Set(BUILTIN_AVATAR_IDS.map((id) => avatarPicture(id)))
    expect(pictures.size).toBe(12)
    expect(avatarPicture('builtin:13')).toBeUndefined()
    expect(avatarPicture('data:image/png;base64,AAAA')).toBe('data:image/png;base64,AAAA')
  })
})

describe('the device names', () => {
  it.each([
    [{ client: 'desktop', browser: 'Safari 17' }, '工作台桌面端'],
    [{ client: 'web', browser: 'Chrome 120' }, 'Chrome 120'],
    [{ client: 'web', browser: '' }, '未知浏览器'],
  ])('%o', (device, name) => {
    expect(deviceName(device)).toBe(name)
  })
})

import { describe, expect, it } from 'vitest'
import { isMacUserAgent, shortcutFor, shortcutRows, type ShortcutAction } from './shortcuts'

const press = (key: string, mods: Partial<KeyboardEvent> = {}) => ({
  key,
  code: mods.code ?? '',
  ctrlKey: false,
  metaKey: false,
  altKey: false,
  shiftKey: false,
  isComposing: false,
  ...mods,
})

describe('keyboard shortcuts', () => {
  it.each<[string, ReturnType<typeof press>, boolean, ShortcutAction | null]>([
    ['Ctrl+K', press('k', { ctrlKey: true }), false, 'quick-search'],
    ['Command+K on macOS', press('K', { metaKey: true }), true, 'quick-search'],
    ['Ctrl+K on macOS', press('k', { ctrlKey: true }), true, null],
    ['Alt+N', press('n', { altKey: true }), false, 'account-entry'],
    [
      'Option+N typing a character',
      press('˜', { altKey: true, code: 'KeyN' }),
      true,
      'account-entry',
    ],
    ['Ctrl+/', press('/', { ctrlKey: true }), false, 'shortcuts'],
    ['Ctrl+Shift+/', press('?', { ctrlKey: true, shiftKey: true, code: 'Slash' }), false, null],
    ['Ctrl+Alt+/', press('/', { ctrlKey: true, altKey: true }), false, null],
    ['Ctrl+/ while composing', press('/', { ctrlKey: true, isComposing: true }), false, null],
    ['a plain K', press('k'), false, null],
  ])('%s', (_, event, mac, expected) => {
    expect(shortcutFor(event, mac)).toBe(expected)
  })

  it.each([
    ['Mozilla/5.0 (Macintosh; Intel Mac OS X 14_0) AppleWebKit/605.1.15', true],
    ['Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/605.1.15', false],
  ])('recognises macOS in %s', (agent, mac) => {
    expect(isMacUserAgent(agent)).toBe(mac)
  })

  it.each<[boolean, boolean, string[]]>([
    [false, true, ['快速搜索 Ctrl+K', '录入账号 Alt+N', '查看快捷键 Ctrl+/']],
    [true, false, ['快速搜索 Command+K', '查看快捷键 Command+/']],
  ])('lists the rows (macOS %s, account entry %s)', (mac, entry, expected) => {
    expect(shortcutRows(mac, entry).map((row) => `${row.title} ${row.keys.join('+')}`)).toEqual(
      expected,
    )
  })
})

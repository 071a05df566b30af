import { describe, expect, it, vi } from 'vitest'
import {
  isMacUserAgent,
  runShortcut,
  shortcutFor,
  shortcutRows,
  type ShortcutAction,
  type ShortcutHandlers,
} from './shortcuts'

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

  const listed = (mac: boolean, handlers: ShortcutHandlers) =>
    shortcutRows(mac, handlers).map((row) => `${row.title} ${row.keys.join('+')}`)
  const anything = () => {}

  it.each<[string, boolean, ShortcutHandlers, string[]]>([
    ['nothing plugged in', false, { shortcuts: anything }, ['查看快捷键 Ctrl+/']],
    [
      'quick search and account entry plugged in',
      false,
      { shortcuts: anything, 'quick-search': anything, 'account-entry': anything },
      ['快速搜索 Ctrl+K', '录入账号 Alt+N', '查看快捷键 Ctrl+/'],
    ],
    [
      'quick search only, on macOS',
      true,
      { shortcuts: anything, 'quick-search': anything },
      ['快速搜索 Command+K', '查看快捷键 Command+/'],
    ],
  ])('lists only the shortcuts that work: %s', (_, mac, handlers, expected) => {
    expect(listed(mac, handlers)).toEqual(expected)
  })

  it('leaves a key press without a working shortcut to the page', () => {
    const search = vi.fn()
    const key = () => ({ ...press('k', { ctrlKey: true }), preventDefault: vi.fn() })

    const unplugged = key()
    expect(runShortcut(unplugged, false, { shortcuts: anything })).toBe(false)
    expect(unplugged.preventDefault).not.toHaveBeenCalled()

    const refused = key()
    expect(runShortcut(refused, false, { 'quick-search': () => false })).toBe(false)
    expect(refused.preventDefault).not.toHaveBeenCalled()

    const taken = key()
    expect(runShortcut(taken, false, { 'quick-search': search })).toBe(true)
    expect(search).toHaveBeenCalledOnce()
    expect(taken.preventDefault).toHaveBeenCalledOnce()
  })
})

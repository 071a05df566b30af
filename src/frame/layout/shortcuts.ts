export type ShortcutAction = 'quick-search' | 'account-entry' | 'shortcuts'

/** macOS, recognised from the platform part of the user agent. */
export function isMacUserAgent(userAgent: string): boolean {
  return /Macintosh|Mac OS X|iPhone|iPad/i.test(userAgent)
}

type KeyPress = Pick<
  KeyboardEvent,
  'key' | 'code' | 'ctrlKey' | 'metaKey' | 'altKey' | 'shiftKey' | 'isComposing'
>

/** The frame's action for a key press, if any (conditions on the workspace are the caller's). */
export function shortcutFor(event: KeyPress, mac: boolean): ShortcutAction | null {
  const command = mac ? event.metaKey : event.ctrlKey
  const key = event.key.toLowerCase()
  if (command && !event.altKey && key === 'k') return 'quick-search'
  // Option+N types a character on macOS: the physical key tells.
  if (event.altKey && !command && (event.code === 'KeyN' || key === 'n')) return 'account-entry'
  if (command && !event.altKey && !event.shiftKey && !event.isComposing) {
    if (key === '/' || event.code === 'Slash') return 'shortcuts'
  }
  return null
}

export interface ShortcutRow {
  title: string
  description: string
  keys: string[]
}

/**
 * What each shortcut does right now. A shortcut without a handler does nothing and is not
 * listed; a handler that returns false leaves the key press to the page.
 */
export type ShortcutHandlers = Partial<Record<ShortcutAction, () => boolean | void>>

interface KeyNames {
  command: string
  option: string
}

const SHORTCUTS: readonly {
  action: ShortcutAction
  title: string
  description: string
  keys: (names: KeyNames) => string[]
}[] = [
  {
    action: 'quick-search',
    title: '快速搜索',
    description: '搜索页面、账号与功能',
    keys: ({ command }) => [command, 'K'],
  },
  {
    action: 'account-entry',
    title: '录入账号',
    description: '在任意页面打开录入弹窗，只填基础信息即可保存入库',
    keys: ({ option }) => [option, 'N'],
  },
  {
    action: 'shortcuts',
    title: '查看快捷键',
    description: '打开本页快捷键说明',
    keys: ({ command }) => [command, '/'],
  },
]

/** The rows of the shortcuts dialog: the shortcuts that have a handler, with key names for the system. */
export function shortcutRows(mac: boolean, handlers: ShortcutHandlers): ShortcutRow[] {
  const names = { command: mac ? 'Command' : 'Ctrl', option: mac ? 'Option' : 'Alt' }
  return SHORTCUTS.filter((shortcut) => handlers[shortcut.action]).map((shortcut) => ({
    title: shortcut.title,
    description: shortcut.description,
    keys: shortcut.keys(names),
  }))
}

/** Runs the shortcut of a key press when it has a handler; whether the press was taken. */
export function runShortcut(
  event: KeyPress & Pick<KeyboardEvent, 'preventDefault'>,
  mac: boolean,
  handlers: ShortcutHandlers,
): boolean {
  const action = shortcutFor(event, mac)
  const handler = action ? handlers[action] : undefined
  if (!handler || handler() === false) return false
  event.preventDefault()
  return true
}

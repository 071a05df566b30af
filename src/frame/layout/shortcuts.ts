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

/** The rows of the shortcuts dialog, with key names for the system. */
export function shortcutRows(mac: boolean, accountEntry: boolean): ShortcutRow[] {
  const command = mac ? 'Command' : 'Ctrl'
  const option = mac ? 'Option' : 'Alt'
  const rows: ShortcutRow[] = [
    { title: '快速搜索', description: '搜索页面、账号与功能', keys: [command, 'K'] },
  ]
  if (accountEntry) {
    rows.push({
      title: '录入账号',
      description: '在任意页面打开录入弹窗，只填基础信息即可保存入库',
      keys: [option, 'N'],
    })
  }
  rows.push({ title: '查看快捷键', description: '打开本页快捷键说明', keys: [command, '/'] })
  return rows
}

export const REMEMBERED_ACCOUNTS_KEY = 'account-shop:remembered-account'
/** A remembered sign-in name is offered for 15 days. */
export const REMEMBER_FOR_MS = 15 * 24 * 60 * 60 * 1000
export const MAX_REMEMBERED = 5

export interface RememberedAccount {
  username: string
  /** Milliseconds since 1970. */
  expires: number
}

type Storage = Pick<globalThis.Storage, 'getItem' | 'setItem' | 'removeItem'>

function defaultStorage(): Storage {
  return window.localStorage
}

function cleaned(raw: unknown, now: number): RememberedAccount[] {
  const list = Array.isArray(raw) ? raw : typeof raw === 'object' && raw !== null ? [raw] : []
  const accounts: RememberedAccount[] = []
  for (const item of list) {
    if (typeof item !== 'object' || item === null) continue
    const { username, expires } = item as Record<string, unknown>
    if (typeof username !== 'string' || typeof expires !== 'number' || Number.isNaN(expires)) {
      continue
    }
    if (expires <= now) continue
    accounts.push({ username, expires })
  }
  return accounts
}

function write(storage: Storage, accounts: RememberedAccount[]): void {
  if (accounts.length === 0) storage.removeItem(REMEMBERED_ACCOUNTS_KEY)
  else storage.setItem(REMEMBERED_ACCOUNTS_KEY, JSON.stringify(accounts))
}

function readCleaned(storage: Storage, now: number): RememberedAccount[] {
  const text = storage.getItem(REMEMBERED_ACCOUNTS_KEY)
  return text === null ? [] : cleaned(JSON.parse(text), now)
}

/** The remembered names, newest first; expired and broken entries are dropped for good. */
export function readRememberedAccounts(
  storage: Storage = defaultStorage(),
  now = Date.now(),
): RememberedAccount[] {
  try {
    const accounts = readCleaned(storage, now)
    write(storage, accounts)
    return accounts
  } catch {
    return []
  }
}

/** After a sign-in: the name goes first when it is to be remembered, else it is forgotten. */
export function rememberSignIn(
  username: string,
  remember: boolean,
  storage: Storage = defaultStorage(),
  now = Date.now(),
): void {
  try {
    const others = readCleaned(storage, now).filter((account) => account.username !== username)
    const accounts = remember ? [{ username, expires: now + REMEMBER_FOR_MS }, ...others] : others
    write(storage, accounts.slice(0, MAX_REMEMBERED))
  } catch {
    // Remembering is a convenience; a full or blocked storage changes nothing else.
  }
}

/**
 * The names offered while typing: all of them for an empty text or one of the
 * names itself, otherwise those containing the text (ignoring case).
 */
export function suggestedNames(names: readonly string[], typed: string): string[] {
  if (typed === '' || names.includes(typed)) return [...names]
  const needle = typed.toLowerCase()
  return names.filter((name) => name.toLowerCase().includes(needle))
}

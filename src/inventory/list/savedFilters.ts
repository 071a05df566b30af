import type { AccountView } from '@/inventory/accounts/types'

/** The longest name of a saved filter set, in characters. */
export const VIEW_NAME_LIMIT = 20
export const DEFAULT_VIEW_NAME = '常用筛选'

export const NAME_REQUIRED = '请填写名称'
export const NAME_TOO_LONG = `最多 ${VIEW_NAME_LIMIT} 个字`
export const NAME_TAKEN = '已有同名的常用筛选'

/** Sorting is a matter of the table, not of the conditions: it never makes a set differ. */
const IGNORED_KEYS: ReadonlySet<string> = new Set(['sortBy', 'sortOrder'])

function conditions(filters: Readonly<Record<string, string>>): string {
  const entries = Object.entries(filters)
    .filter(([key, value]) => !IGNORED_KEYS.has(key) && value !== '')
    .sort(([a], [b]) => (a < b ? -1 : a > b ? 1 : 0))
  return JSON.stringify(entries)
}

function sameSet(a: readonly string[], b: readonly string[]): boolean {
  const left = new Set(a)
  const right = new Set(b)
  return left.size === right.size && [...left].every((key) => right.has(key))
}

/**
 * Whether a set stands for the current state: the same conditions (sorting aside) and,
 * when the set keeps columns, the same visible columns in any order.
 */
export function viewMatches(
  view: AccountView,
  filters: Readonly<Record<string, string>>,
  columns: readonly string[],
): boolean {
  if (conditions(view.filters) !== conditions(filters)) return false
  return !view.columns?.length || sameSet(view.columns, columns)
}

export function tabViews(views: readonly AccountView[], tab: string): AccountView[] {
  return views.filter((view) => view.tab === tab)
}

/**
 * Moves a set of a tab from one position among that tab's sets to another; the sets of
 * other tabs keep their places in the whole list.
 */
export function moveView(
  views: readonly AccountView[],
  tab: string,
  from: number,
  to: number,
): AccountView[] {
  const own = tabViews(views, tab)
  if (from === to || !own[from] || to < 0 || to >= own.length) return [...views]
  const [moved] = own.splice(from, 1)
  own.splice(to, 0, moved!)
  let next = 0
  return views.map((view) => (view.tab === tab ? own[next++]! : view))
}

/** The first characters of a text, counted as characters (an emoji counts as one). */
function cut(text: string, limit: number): string {
  return Array.from(text).slice(0, limit).join('')
}

/** The proposed name: the active conditions' texts joined by " · ", cut to the name limit. */
export function suggestedViewName(texts: readonly string[]): string {
  const joined = texts.filter((text) => text.trim() !== '').join(' · ')
  return cut(joined || DEFAULT_VIEW_NAME, VIEW_NAME_LIMIT)
}

/** A new set's id: the time in base 36 followed by six random base-36 characters. */
export function newViewId(now: number = Date.now(), random: () => number = Math.random): string {
  let tail = ''
  for (let i = 0; i < 6; i++) tail += Math.floor(random() * 36).toString(36)
  return `${now.toString(36)}${tail}`
}

/** What is wrong with a typed name; `taken` are the names it must differ from. */
export function viewNameError(name: string, taken?: readonly string[]): string | undefined {
  const trimmed = name.trim()
  if (!trimmed) return NAME_REQUIRED
  if (Array.from(trimmed).length > VIEW_NAME_LIMIT) return NAME_TOO_LONG
  if (taken?.includes(trimmed)) return NAME_TAKEN
  return undefined
}

/**
 * Saves the current state under a name: a set of the tab with that name is overwritten in
 * place (keeping its id), otherwise a new set is appended.
 */
export function saveView(
  views: readonly AccountView[],
  state: Omit<AccountView, 'id'>,
  newId: () => string = newViewId,
): { views: AccountView[]; id: string } {
  const same = views.find((view) => view.tab === state.tab && view.name === state.name)
  if (same) {
    const saved = { ...state, id: same.id }
    return { views: views.map((view) => (view === same ? saved : view)), id: same.id }
  }
  const id = newId()
  return { views: [...views, { ...state, id }], id }
}

/** Replaces one set's fields, keeping its place. */
export function changeView(
  views: readonly AccountView[],
  id: string,
  change: Partial<Omit<AccountView, 'id' | 'tab'>>,
): AccountView[] {
  return views.map((view) => (view.id === id ? { ...view, ...change } : view))
}

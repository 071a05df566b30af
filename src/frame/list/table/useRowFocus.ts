import { onBeforeUnmount, onDeactivated, watch, type Ref } from 'vue'

const FOCUSABLE = 'button, [href], input, select, textarea, [tabindex]:not([tabindex="-1"])'
/** Where focus goes when a row opens something: dialogs and menus (drawn outside the table). */
const OVERLAY = '[role="dialog"], [role="alertdialog"], [role="menu"]'
/** The trigger of a row's menu of actions. */
const ROW_MENU = '[aria-haspopup="menu"]'

/** A place in a row: the row itself, one of its controls by position, or its menu button. */
export interface RowFocusTarget {
  key: string
  control: number | 'menu' | null
}

export interface RowFocusOptions {
  body: Ref<HTMLElement | undefined>
  /** Whether rows are drawn (neither loading nor in error). */
  rowsShown: () => boolean
  /** Whether every row of the data is drawn (long pages are drawn over several frames). */
  allDrawn: () => boolean
  /** The drawn rows; a change may bring the row that focus waits for. */
  drawn: () => unknown
  /** The keys of the rows, to drop a tab stop whose row is gone. */
  rowKeys: () => readonly string[]
}

function focusables(row: HTMLElement): HTMLElement[] {
  return Array.from(row.querySelectorAll<HTMLElement>(FOCUSABLE))
}

function nobodyFocused(): boolean {
  const active = document.activeElement
  return active === null || active === document.body
}

/**
 * Keyboard focus in a table's rows. The rows take part in the tab order through one of them
 * (the last one focused, else the first). Focus goes back to the row a user worked in when
 * the rows are drawn anew (a reload drops the elements that had focus), and when a dialog or
 * menu opened from a row closes and leaves the focus nowhere; `focusRow` asks for it
 * explicitly.
 */
export function useRowFocus(options: RowFocusOptions) {
  let tabStop: string | null = null
  /** Where focus last was in the rows. */
  let last: RowFocusTarget | null = null
  /** Focus that waits for its row to be drawn; unless forced, only taken when nobody has focus. */
  let pending: { target: RowFocusTarget; force: boolean } | null = null
  let overlayWatch: MutationObserver | null = null

  function rows(): HTMLElement[] {
    const body = options.body.value
    if (!body) return []
    return Array.from(body.children).filter(
      (node): node is HTMLElement => node instanceof HTMLElement && 'rowKey' in node.dataset,
    )
  }

  function rowElement(key: string): HTMLElement | undefined {
    return rows().find((row) => row.dataset.rowKey === key)
  }

  function rowOf(node: EventTarget | null): HTMLElement | null {
    const body = options.body.value
    if (!(node instanceof Element) || !body?.contains(node)) return null
    const row = node.closest<HTMLElement>('tr[data-row-key]')
    return row && row.parentElement === body ? row : null
  }

  /** Whether the row `key` is the one the tab order reaches the rows through. */
  function isTabStop(key: string, firstKey: string | undefined): boolean {
    return key === (tabStop ?? firstKey)
  }

  function moveTabStop(row: HTMLElement): void {
    const key = row.dataset.rowKey!
    if (tabStop === key && row.tabIndex === 0) return
    for (const other of rows()) if (other !== row && other.tabIndex === 0) other.tabIndex = -1
    row.tabIndex = 0
    tabStop = key
  }

  function stopWatchingOverlays(): void {
    overlayWatch?.disconnect()
    overlayWatch = null
  }

  /** Focus left the rows for a dialog or menu: when it closes and nobody has focus, come back. */
  function watchOverlays(target: RowFocusTarget): void {
    stopWatchingOverlays()
    if (typeof MutationObserver === 'undefined') return
    overlayWatch = new MutationObserver(() => {
      const active = document.activeElement
      if (nobodyFocused()) {
        stopWatchingOverlays()
        pending = { target, force: false }
        apply()
      } else if (!active?.closest(OVERLAY)) {
        // The user went on elsewhere.
        stopWatchingOverlays()
      }
    })
    overlayWatch.observe(document.body, { childList: true })
  }

  function onFocusIn(event: FocusEvent): void {
    const row = rowOf(event.target)
    if (!row) return
    stopWatchingOverlays()
    const target = event.target as HTMLElement
    const key = row.dataset.rowKey!
    if (target === row) last = { key, control: null }
    else if (target.matches(ROW_MENU)) last = { key, control: 'menu' }
    else last = { key, control: focusables(row).indexOf(target) }
    moveTabStop(row)
  }

  function onFocusOut(event: FocusEvent): void {
    const next = event.relatedTarget
    if (!last || !(next instanceof Element) || rowOf(next) || !next.closest(OVERLAY)) return
    watchOverlays(last)
  }

  /** Arrow keys move between rows, from a focused row. */
  function moveFrom(row: HTMLElement, step: 1 | -1): void {
    const all = rows()
    all[all.indexOf(row) + step]?.focus()
  }

  function focusIn(row: HTMLElement, control: RowFocusTarget['control']): void {
    let element: HTMLElement | null = null
    if (control === 'menu') element = row.querySelector<HTMLElement>(ROW_MENU)
    else if (typeof control === 'number') element = focusables(row)[control] ?? null
    ;(element ?? row).focus()
  }

  /** Gives a waiting focus to its row once the row is drawn. */
  function apply(): void {
    if (!pending || !options.rowsShown()) return
    const { target, force } = pending
    const row = rowElement(target.key)
    if (!row) {
      // Not drawn yet, or not among the rows any more.
      if (options.allDrawn()) pending = null
      return
    }
    pending = null
    if (force || nobodyFocused()) focusIn(row, target.control)
  }

  /** Moves focus to a row (its menu button, else the row), once it is drawn. */
  function focusRow(key: string): void {
    pending = { target: { key, control: 'menu' }, force: true }
    apply()
  }

  /** Moves focus back to where it last was in the rows. */
  function restoreFocus(): void {
    if (!last) return
    pending = { target: last, force: true }
    apply()
  }

  // Rows taken away while one has focus (a reload): focus comes back when they are drawn.
  watch(options.rowsShown, (shown) => {
    if (shown || !last) return
    const body = options.body.value
    if (body?.contains(document.activeElement)) pending = { target: last, force: false }
  })
  watch([options.rowsShown, options.drawn], apply, { flush: 'post' })
  watch(options.rowKeys, (keys) => {
    if (tabStop !== null && !keys.includes(tabStop)) tabStop = null
  })

  function forget(): void {
    stopWatchingOverlays()
    pending = null
  }
  onDeactivated(forget)
  onBeforeUnmount(forget)

  return { isTabStop, onFocusIn, onFocusOut, moveFrom, focusRow, restoreFocus }
}

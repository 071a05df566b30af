import { onBeforeUnmount } from 'vue'

/** How long after a load that says a sync runs the table or the overview is read again. */
export const TABLE_POLL_MS = 3000
export const OVERVIEW_POLL_MS = 5000
/** A search is sent this long after the last keystroke. */
export const SEARCH_DELAY_MS = 300

/**
 * One pending reload: scheduling replaces the pending one, `cancel` drops it. Cancelled
 * when the owning component goes away.
 */
export function useReloadTimer(delayMs: number, run: () => void) {
  let timer: ReturnType<typeof setTimeout> | undefined
  function cancel(): void {
    if (timer !== undefined) clearTimeout(timer)
    timer = undefined
  }
  function schedule(): void {
    cancel()
    timer = setTimeout(() => {
      timer = undefined
      run()
    }, delayMs)
  }
  onBeforeUnmount(cancel)
  return { schedule, cancel }
}

import { onActivated, onDeactivated } from 'vue'

/**
 * Hooks for a page the frame may keep alive: `shownAgain` when it comes back into view
 * (not on its first showing), `hidden` when it leaves the view but stays alive.
 */
export function usePageReturn(hooks: { shownAgain?: () => void; hidden?: () => void }): void {
  let shownOnce = false
  onActivated(() => {
    if (shownOnce) hooks.shownAgain?.()
    shownOnce = true
  })
  onDeactivated(() => hooks.hidden?.())
}

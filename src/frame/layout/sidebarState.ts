import { reactive, watch } from 'vue'

export const SIDEBAR_STATE_KEY = '__sidebar_collapsed_state'

/** Which sidebars are collapsed; the navigation sidebar is the leading one. */
export interface SidebarState {
  leading: boolean
  trailing: boolean
}

export function readSidebarState(storage: Storage = localStorage): SidebarState {
  let saved: unknown
  try {
    saved = JSON.parse(storage.getItem(SIDEBAR_STATE_KEY) ?? 'null')
  } catch {
    saved = null
  }
  const source =
    typeof saved === 'object' && saved !== null ? (saved as Record<string, unknown>) : {}
  return { leading: source.leading === true, trailing: source.trailing === true }
}

export function writeSidebarState(state: SidebarState, storage: Storage = localStorage): void {
  try {
    storage.setItem(
      SIDEBAR_STATE_KEY,
      JSON.stringify({ leading: state.leading, trailing: state.trailing }),
    )
  } catch {
    // A full or unavailable storage only loses the preference.
  }
}

/** The sidebar state, read once and written back on every change. */
export function useSidebarState(storage: Storage = localStorage): SidebarState {
  const state = reactive(readSidebarState(storage))
  watch(state, () => writeSidebarState(state, storage))
  return state
}

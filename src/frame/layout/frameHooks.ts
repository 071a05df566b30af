import { reactive } from 'vue'

/**
 * What other parts of the workbench plug into the frame: the actions its
 * shortcuts and buttons start, and the counts its sidebar shows. Missing
 * actions do nothing; missing counts read as 0.
 */
export interface FrameHooks {
  openQuickSearch: (() => void) | null
  openAccountEntry: (() => void) | null
  /** Opens the list of pending sync results. */
  openSyncIssues: (() => void) | null
  /** Active tasks of the task center. */
  activeTaskCount: number
  /** Pending sync results (sync-issue counters). */
  syncIssueCount: number
}

export const frameHooks = reactive<FrameHooks>({
  openQuickSearch: null,
  openAccountEntry: null,
  openSyncIssues: null,
  activeTaskCount: 0,
  syncIssueCount: 0,
})

/** Whether the platform name is macOS's (the desktop shell reports the system's own name). */
export function isMacPlatform(name: string): boolean {
  return name === 'darwin' || name === 'macos'
}

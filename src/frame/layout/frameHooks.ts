import { markRaw, reactive, type Component } from 'vue'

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
  /**
   * Components other parts keep mounted inside the frame, such as the dialog hosts that the
   * frame's shortcuts open. Add them with `addFrameHost`.
   */
  hosts: Component[]
}

export const frameHooks = reactive<FrameHooks>({
  openQuickSearch: null,
  openAccountEntry: null,
  openSyncIssues: null,
  activeTaskCount: 0,
  syncIssueCount: 0,
  hosts: [],
})

/** Keeps a component mounted inside the frame (once, however often it is added). */
export function addFrameHost(host: Component): void {
  if (!frameHooks.hosts.includes(host)) frameHooks.hosts.push(markRaw(host))
}

/** Whether the platform name is macOS's (the desktop shell reports the system's own name). */
export function isMacPlatform(name: string): boolean {
  return name === 'darwin' || name === 'macos'
}

import { watch } from 'vue'
import type { ShellArgs, ShellInvoke, ShellOp } from '@/app/shell'

export type WindowMode = 'compact' | 'workbench'

/** The window is shown by this time even when no sizing job has finished. */
export const SHOW_FALLBACK_MS = 3000

const COMPACT_PATHS = new Set(['/login', '/register'])

/** Sign-in and registration use the small fixed window; everything else the workbench. */
export function windowModeOf(path: string): WindowMode {
  return COMPACT_PATHS.has(path) ? 'compact' : 'workbench'
}

type Step = readonly [ShellOp, ShellArgs?]

const JOB_STEPS: Record<WindowMode, readonly Step[]> = {
  compact: [
    ['window.unmaximize'],
    ['window.setMinSize', { width: 800, height: 600 }],
    ['window.setSize', { width: 800, height: 600 }],
    ['window.setResizable', { value: false }],
    ['window.setMaximizable', { value: false }],
    ['window.center'],
  ],
  workbench: [
    ['window.setResizable', { value: true }],
    ['window.setMaximizable', { value: true }],
    ['window.setMinSize', { width: 1152, height: 720 }],
    ['window.maximize'],
  ],
}

/**
 * Sizes the desktop window for the current screen. Jobs run one after another;
 * a refused or failing step ends its job quietly. The window starts hidden and
 * is shown once: after the first job, or by a fallback timer.
 */
export function createWindowSizer(invoke: ShellInvoke, showFallbackMs = SHOW_FALLBACK_MS) {
  let chain: Promise<void> = Promise.resolve()
  let shown = false
  let fallback: ReturnType<typeof setTimeout> | undefined

  function showOnce(): void {
    if (fallback !== undefined) clearTimeout(fallback)
    fallback = undefined
    if (shown) return
    shown = true
    invoke('window.show').catch(() => {})
  }

  async function runJob(mode: WindowMode): Promise<void> {
    try {
      for (const [op, args] of JOB_STEPS[mode]) await invoke(op, args)
    } catch {
      // Refused or failed: the rest of this job is skipped.
    }
  }

  return {
    /** Arms the fallback that shows the window if nothing has shown it yet. */
    start(): void {
      if (shown || fallback !== undefined) return
      fallback = setTimeout(showOnce, showFallbackMs)
    },
    /** Queues one job; resolves when that job (and every earlier one) has run. */
    queue(mode: WindowMode): Promise<void> {
      chain = chain.then(() => runJob(mode)).then(showOnce)
      return chain
    },
    stop(): void {
      if (fallback !== undefined) clearTimeout(fallback)
      fallback = undefined
    },
  }
}

export type WindowSizer = ReturnType<typeof createWindowSizer>

/**
 * Starts sizing: arms the show fallback at once and, after the router's first
 * navigation, queues a job for the current mode and for every change of it.
 */
export function startWindowSizing(
  sizer: WindowSizer,
  firstNavigation: Promise<unknown>,
  currentPath: () => string,
): () => void {
  sizer.start()
  let stopWatch: (() => void) | undefined
  let stopped = false
  const watchMode = () => {
    if (stopped) return
    stopWatch = watch(
      () => windowModeOf(currentPath()),
      (mode) => void sizer.queue(mode),
      { immediate: true },
    )
  }
  // A failed first navigation has finished too; later navigations still size the window.
  firstNavigation.then(watchMode, watchMode)
  return () => {
    stopped = true
    stopWatch?.()
    sizer.stop()
  }
}

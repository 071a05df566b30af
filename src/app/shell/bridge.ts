import type { ShellArgs, ShellOp } from './ops'

/** Settings the desktop shell publishes to the page (from its settings file). */
export interface ShellSettings {
  serviceOrigin: string
  updateServer: string
  releaseHistoryPage: string
  selectionSite: string
  agentDownloadPage: string
  platformWebAddresses: { pangxie: string; panzhi: string }
}

/** What the shell injects as `window.__LX_SHELL__` before any page script runs. */
export interface ShellGlobal {
  readonly shell: true
  readonly platform: string
  readonly version: string
  readonly settings: ShellSettings
  invoke(op: string, args?: ShellArgs): Promise<unknown>
}

declare global {
  interface Window {
    __LX_SHELL__?: ShellGlobal
  }
}

export const WEB_PLATFORM = 'web'

function shellGlobal(): ShellGlobal | undefined {
  if (typeof window === 'undefined') return undefined
  const candidate = window.__LX_SHELL__
  if (!candidate || candidate.shell !== true || typeof candidate.invoke !== 'function') {
    return undefined
  }
  return candidate
}

/** True when the page runs inside the desktop shell; false in the web edition. */
export function isDesktopShell(): boolean {
  return shellGlobal() !== undefined
}

/** The operating system's platform name in the desktop shell, `web` otherwise. */
export function platformName(): string {
  const shell = shellGlobal()
  return shell && typeof shell.platform === 'string' && shell.platform
    ? shell.platform
    : WEB_PLATFORM
}

/** The shell's settings, or null in the web edition. */
export function shellSettings(): ShellSettings | null {
  return shellGlobal()?.settings ?? null
}

/**
 * Runs one native operation. Resolves with the shell's value; rejects with the
 * shell's error text (refused, unsupported or failed), and always rejects in the
 * web edition.
 */
export function invoke(op: ShellOp, args?: ShellArgs): Promise<unknown> {
  const shell = shellGlobal()
  if (!shell) return Promise.reject(new Error(`desktop shell not available: ${op}`))
  try {
    return Promise.resolve(shell.invoke(op, args))
  } catch (error) {
    return Promise.reject(error instanceof Error ? error : new Error(String(error)))
  }
}

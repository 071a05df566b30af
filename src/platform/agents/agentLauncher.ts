import { invoke, isDesktopShell } from '@/app/shell'

/** The address that starts the login machine installed on this computer. */
export const AGENT_OPEN_URL = 'voradoz://open'

/** The download page of the login machine; empty when this build names none. */
export const agentDownloadUrl: string = String(import.meta.env.VITE_AGENT_DOWNLOAD_URL ?? '').trim()

function openThroughShell(url: string): void {
  // Nothing reports whether the program started; the download link stands beside the button.
  invoke('opener.openUrl', { url }).catch(() => undefined)
}

/** Starts the login machine of this computer. */
export function startAgent(): void {
  if (isDesktopShell()) openThroughShell(AGENT_OPEN_URL)
  else window.location.href = AGENT_OPEN_URL
}

/** Opens the download page, in the system browser or a new tab without access to this page. */
export function openAgentDownload(url: string = agentDownloadUrl): void {
  if (!url) return
  if (isDesktopShell()) openThroughShell(url)
  else window.open(url, '_blank', 'noopener')
}

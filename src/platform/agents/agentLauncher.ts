import { invoke, isDesktopShell, openExternalPage } from '@/app/shell'

/** The address that starts the login machine installed on this computer. */
export const AGENT_OPEN_URL = 'voradoz://open'

/** The download page of the login machine; empty when this build names none. */
export const agentDownloadUrl: string = String(import.meta.env.VITE_AGENT_DOWNLOAD_URL ?? '').trim()

/** Starts the login machine of this computer. */
export function startAgent(): void {
  // Nothing reports whether the program started; the download link stands beside the button.
  if (isDesktopShell()) invoke('opener.openUrl', { url: AGENT_OPEN_URL }).catch(() => undefined)
  else window.location.href = AGENT_OPEN_URL
}

/** Opens the download page, in the system browser or a new tab without access to this page. */
export function openAgentDownload(url: string = agentDownloadUrl): void {
  openExternalPage(url)
}

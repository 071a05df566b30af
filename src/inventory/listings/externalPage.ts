import { invoke, isDesktopShell } from '@/app/shell'

/** Opens a platform's web page in the system browser (a new tab without access to this page on the web). */
export function openExternalPage(url: string): void {
  if (!url) return
  if (isDesktopShell()) invoke('opener.openUrl', { url }).catch(() => undefined)
  else window.open(url, '_blank', 'noopener')
}

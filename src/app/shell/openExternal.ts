import { invoke, isDesktopShell } from './bridge'

/**
 * Opens an outside web page: in the desktop program through the system browser, on the web in a
 * new tab without access to this page. Nothing reports whether the page opened.
 */
export function openExternalPage(url: string): void {
  if (!url) return
  if (isDesktopShell()) invoke('opener.openUrl', { url }).catch(() => undefined)
  else window.open(url, '_blank', 'noopener')
}

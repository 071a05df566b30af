export const XSRF_COOKIE = 'XSRF-TOKEN'
export const XSRF_HEADER = 'X-XSRF-TOKEN'

/** The value of the cross-site token cookie, when the page can see one. */
export function readXsrfToken(cookieText: string = document.cookie): string | undefined {
  for (const part of cookieText.split(';')) {
    const separator = part.indexOf('=')
    if (separator === -1) continue
    if (part.slice(0, separator).trim() !== XSRF_COOKIE) continue
    const raw = part.slice(separator + 1).trim()
    try {
      return decodeURIComponent(raw)
    } catch {
      return raw
    }
  }
  return undefined
}

/** The token goes only to the page's own origin, never to another site. */
export function isSameOrigin(url: string, base: string = window.location.href): boolean {
  if (url.startsWith('/') && !url.startsWith('//')) return true
  try {
    return new URL(url, base).origin === new URL(base).origin
  } catch {
    return false
  }
}

/** The parts of the page address the link is built from (a `Location` or a `URL`). */
export interface PageAddress {
  protocol: string
  hostname: string
  port: string
  origin: string
}

export interface PhoneLink {
  url: string
  /** Set when the phone cannot reach the page's own address and no network address is known. */
  warning?: string
}

const LOCAL_HOSTS = new Set(['localhost', '127.0.0.1', '[::1]', '::1'])

export function isLocalPageHost(hostname: string): boolean {
  return LOCAL_HOSTS.has(hostname.toLowerCase())
}

/**
 * The host of a network address entry, whether it comes as a bare host, "host:port",
 * "[v6]:port", a bare IPv6 address or a whole origin; IPv6 hosts come back in brackets.
 */
export function entryHost(entry: string): string {
  let rest = entry.trim()
  const scheme = rest.indexOf('://')
  if (scheme !== -1) rest = rest.slice(scheme + 3)
  rest = rest.split(/[/?#]/, 1)[0] ?? ''
  if (rest.startsWith('[')) {
    const close = rest.indexOf(']')
    return close === -1 ? rest : rest.slice(0, close + 1)
  }
  // More than one colon without brackets: a bare IPv6 address.
  if (rest.indexOf(':') !== rest.lastIndexOf(':')) return `[${rest}]`
  return rest.split(':', 1)[0] ?? ''
}

export const localPageWarning = (host: string) =>
  `当前用 ${host} 打开，手机扫码打不开；请用电脑的局域网 IP 或正式域名打开工作台再扫码`

/**
 * The phone's link "{base}/m/upload/{token}": the base is the page origin, unless the page
 * runs on a loopback name and the service knows a network address of the machine; then the
 * first such address with the page's scheme and port.
 */
export function phoneLink(
  page: PageAddress,
  token: string,
  lanHosts: readonly string[],
): PhoneLink {
  const path = `/m/upload/${encodeURIComponent(token)}`
  if (!isLocalPageHost(page.hostname)) return { url: `${page.origin}${path}` }
  const host = lanHosts.map(entryHost).find((candidate) => candidate !== '')
  if (!host) return { url: `${page.origin}${path}`, warning: localPageWarning(page.hostname) }
  const port = page.port ? `:${page.port}` : ''
  return { url: `${page.protocol}//${host}${port}${path}` }
}

const BASE64URL = /^[A-Za-z0-9_-]+$/

/** Base64url without padding. */
export function base64UrlEncode(bytes: Uint8Array): string {
  let binary = ''
  for (const byte of bytes) binary += String.fromCharCode(byte)
  return btoa(binary).replace(/\+/g, '-').replace(/\//g, '_').replace(/=+$/, '')
}

/** Whether `text` is non-empty base64url without padding. */
export function isBase64Url(text: string): boolean {
  return BASE64URL.test(text) && text.length % 4 !== 1
}

export function base64UrlDecode(text: string): Uint8Array {
  if (!isBase64Url(text)) throw new Error('not base64url')
  const padded = text
    .replace(/-/g, '+')
    .replace(/_/g, '/')
    .padEnd(Math.ceil(text.length / 4) * 4, '=')
  const binary = atob(padded)
  const bytes = new Uint8Array(binary.length)
  for (let index = 0; index < binary.length; index++) bytes[index] = binary.charCodeAt(index)
  return bytes
}

export function utf8Bytes(text: string): Uint8Array {
  return new TextEncoder().encode(text)
}

import { encodedBody, http, type RequestOptions } from '@/client/http'
import { sealWithKey } from './compact'
import { parseKeySet } from './keySet'

export const JOSE_CONTENT_TYPE = 'application/jose'
export const PUBLIC_KEYS_PATH = '/common/jwe/public_keys'

/** The key set is read under the caller's failure handling, never with its query or headers. */
function keySetOptions(options: RequestOptions): RequestOptions {
  const { ignoreToast, suppressAuthExpired, onResponseFailure, timeout } = options
  return { ignoreToast, suppressAuthExpired, onResponseFailure, timeout }
}

/**
 * Seals a body for the service: reads its key set afresh, checks it and returns the
 * compact JWE text. Fails with an ApiError when the key set cannot be read, and with
 * a SealError (a user-facing text) when sealing is not possible.
 */
export async function seal(body: unknown, options: RequestOptions = {}): Promise<string> {
  const answer = await http.get(PUBLIC_KEYS_PATH, keySetOptions(options))
  return sealWithKey(parseKeySet(answer), body)
}

function joseOptions(options: RequestOptions): RequestOptions {
  const headers: Record<string, string> = {}
  for (const [name, value] of Object.entries(options.headers ?? {})) {
    if (name.toLowerCase() !== 'content-type') headers[name] = value
  }
  headers['Content-Type'] = JOSE_CONTENT_TYPE
  return { ...options, headers }
}

/** POST of a sealed body; everything else as the request layer's `post`. */
export async function sealedPost<T = unknown>(
  path: string,
  body: unknown,
  options: RequestOptions = {},
): Promise<T> {
  const text = await seal(body, options)
  return http.post<T>(path, encodedBody(text, JOSE_CONTENT_TYPE), joseOptions(options))
}

/** PATCH of a sealed body; everything else as the request layer's `patch`. */
export async function sealedPatch<T = unknown>(
  path: string,
  body: unknown,
  options: RequestOptions = {},
): Promise<T> {
  const text = await seal(body, options)
  return http.patch<T>(path, encodedBody(text, JOSE_CONTENT_TYPE), joseOptions(options))
}

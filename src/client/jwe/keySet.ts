import { isBase64Url } from './base64url'
import { KEY_COUNT_INVALID, KEY_FIELD_INVALID, KEY_SET_INVALID, SealError } from './errors'

export const KEY_ALGORITHM = 'RSA-OAEP-256'
export const CONTENT_ENCRYPTION = 'A256GCM'

/** The service's public encryption key, as checked from its key set. */
export interface JweKey {
  kid: string
  /** RSA modulus, base64url (big-endian). */
  n: string
  /** RSA public exponent, base64url. */
  e: string
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function nonEmptyText(value: unknown): value is string {
  return typeof value === 'string' && value !== ''
}

/** Checks the answer of the public key set and returns its one key. */
export function parseKeySet(answer: unknown): JweKey {
  if (!isObject(answer) || answer.keys === undefined) throw new SealError(KEY_SET_INVALID)
  const { keys } = answer
  if (!Array.isArray(keys) || keys.length !== 1 || !isObject(keys[0])) {
    throw new SealError(KEY_COUNT_INVALID)
  }
  const key = keys[0]
  const valid =
    key.alg === KEY_ALGORITHM &&
    key.kty === 'RSA' &&
    key.use === 'enc' &&
    nonEmptyText(key.kid) &&
    nonEmptyText(key.n) &&
    isBase64Url(key.n) &&
    nonEmptyText(key.e) &&
    isBase64Url(key.e)
  if (!valid) throw new SealError(KEY_FIELD_INVALID)
  return { kid: key.kid as string, n: key.n as string, e: key.e as string }
}

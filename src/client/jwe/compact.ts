import { base64UrlEncode, utf8Bytes } from './base64url'
import type { SealEngine } from './engine'
import { BODY_NOT_SERIALIZABLE, ENCRYPTION_FAILED, SealError } from './errors'
import { CONTENT_ENCRYPTION, KEY_ALGORITHM, type JweKey } from './keySet'
import { hasPlatformCrypto, platformEngine } from './platform'
import { secureRandomBytes, toHex } from './random'

/** `platform` uses WebCrypto; `software` the bundled implementation of the same algorithms. */
export type SealPath = 'platform' | 'software'

export interface SealWithKeyOptions {
  /** The path to take; by default the platform facility when there is one. */
  path?: SealPath
  /** The clock, in milliseconds since 1970. */
  now?: () => number
}

/** The protected header; its members are written in this order. */
export interface ProtectedHeader {
  alg: typeof KEY_ALGORITHM
  enc: typeof CONTENT_ENCRYPTION
  kid: string
  iat: number
  jti: string
}

let softwareModule: Promise<SealEngine> | undefined

function loadSoftwareEngine(): Promise<SealEngine> {
  softwareModule ??= import('./software').then(
    (module) => module.softwareEngine,
    (error: unknown) => {
      softwareModule = undefined
      throw error
    },
  )
  return softwareModule
}

function serialize(body: unknown): string {
  let json: string | undefined
  try {
    json = JSON.stringify(body)
  } catch {
    json = undefined
  }
  if (typeof json !== 'string') throw new SealError(BODY_NOT_SERIALIZABLE)
  return json
}

export function protectedHeader(kid: string, nowMs: number): ProtectedHeader {
  return {
    alg: KEY_ALGORITHM,
    enc: CONTENT_ENCRYPTION,
    kid,
    iat: Math.floor(nowMs / 1000),
    jti: toHex(secureRandomBytes(16)),
  }
}

/** Seals the JSON text of `body` for `key` as a compact JWE. */
export async function sealWithKey(
  key: JweKey,
  body: unknown,
  options: SealWithKeyOptions = {},
): Promise<string> {
  const json = serialize(body)
  const header = protectedHeader(key.kid, (options.now ?? Date.now)())
  const encodedHeader = base64UrlEncode(utf8Bytes(JSON.stringify(header)))
  const contentKey = secureRandomBytes(32)
  const iv = secureRandomBytes(12)

  const path = options.path ?? (hasPlatformCrypto() ? 'platform' : 'software')
  const engine = path === 'platform' ? platformEngine : await loadSoftwareEngine()
  let sealed
  try {
    sealed = await engine({
      key,
      contentKey,
      iv,
      aad: utf8Bytes(encodedHeader),
      plaintext: utf8Bytes(json),
    })
  } catch (error) {
    throw error instanceof SealError ? error : new SealError(ENCRYPTION_FAILED)
  }
  return [
    encodedHeader,
    base64UrlEncode(sealed.encryptedKey),
    base64UrlEncode(iv),
    base64UrlEncode(sealed.ciphertext),
    base64UrlEncode(sealed.tag),
  ].join('.')
}

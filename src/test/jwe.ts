import { createPrivateKey, createPublicKey } from 'node:crypto'
import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import type { JweKey } from '@/client/jwe'

/** The folder of the sealed-body fixtures shared with the service's tests. */
export const JWE_FIXTURES = `${resolve(import.meta.dirname, '../../tests/fixtures/jwe')}/`

function fixture(name: string): string {
  return readFileSync(`${JWE_FIXTURES}${name}`, 'utf8')
}

/** The public key of the fixture key pair, as the service publishes it. */
export function testPublicJwk() {
  const { n, e } = createPublicKey(fixture('test-public-key.pem')).export({ format: 'jwk' })
  return { kty: 'RSA', alg: 'RSA-OAEP-256', use: 'enc', kid: 'test-key', n: n!, e: e! }
}

export function testJweKey(): JweKey {
  const { kid, n, e } = testPublicJwk()
  return { kid, n, e }
}

function decode(part: string): Uint8Array<ArrayBuffer> {
  return new Uint8Array(Buffer.from(part, 'base64url'))
}

export interface OpenedJwe {
  header: Record<string, unknown>
  headerText: string
  plaintext: string
  payload: unknown
  parts: Uint8Array[]
}

/** Opens a compact JWE with the fixture private key, as the service does. */
export async function openWithTestKey(compact: string): Promise<OpenedJwe> {
  const texts = compact.split('.')
  if (texts.length !== 5) throw new Error(`expected 5 parts, got ${texts.length}`)
  const [header, encryptedKey, iv, ciphertext, tag] = texts.map(decode) as [
    Uint8Array<ArrayBuffer>,
    Uint8Array<ArrayBuffer>,
    Uint8Array<ArrayBuffer>,
    Uint8Array<ArrayBuffer>,
    Uint8Array<ArrayBuffer>,
  ]
  const der = createPrivateKey(fixture('test-private-key.pem')).export({
    type: 'pkcs8',
    format: 'der',
  })
  const { subtle } = globalThis.crypto
  const privateKey = await subtle.importKey(
    'pkcs8',
    new Uint8Array(der),
    { name: 'RSA-OAEP', hash: 'SHA-256' },
    false,
    ['decrypt'],
  )
  const contentKey = await subtle.decrypt({ name: 'RSA-OAEP' }, privateKey, encryptedKey)
  const aesKey = await subtle.importKey('raw', contentKey, { name: 'AES-GCM' }, false, ['decrypt'])
  const sealed = new Uint8Array(ciphertext.length + tag.length)
  sealed.set(ciphertext)
  sealed.set(tag, ciphertext.length)
  const plaintext = await subtle.decrypt(
    { name: 'AES-GCM', iv, additionalData: new TextEncoder().encode(texts[0]), tagLength: 128 },
    aesKey,
    sealed,
  )
  const headerText = new TextDecoder().decode(header)
  const text = new TextDecoder().decode(plaintext)
  return {
    header: JSON.parse(headerText) as Record<string, unknown>,
    headerText,
    plaintext: text,
    payload: JSON.parse(text),
    parts: [header, encryptedKey, iv, ciphertext, tag],
  }
}

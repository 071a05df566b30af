import { KEY_ALGORITHM } from './keySet'
import { splitTag, TAG_LENGTH, type SealEngine } from './engine'

function subtleCrypto(): SubtleCrypto | undefined {
  const subtle = (globalThis as { crypto?: Crypto }).crypto?.subtle
  return subtle && typeof subtle.importKey === 'function' && typeof subtle.encrypt === 'function'
    ? subtle
    : undefined
}

/** WebCrypto is missing outside secure contexts (a LAN address over plain HTTP). */
export function hasPlatformCrypto(): boolean {
  return subtleCrypto() !== undefined
}

// WebCrypto takes buffers that are not shared; copying also keeps callers' arrays untouched.
function buffer(bytes: Uint8Array): ArrayBuffer {
  return bytes.slice().buffer
}

/** Seals with the platform's cryptographic facility. */
export const platformEngine: SealEngine = async ({ key, contentKey, iv, aad, plaintext }) => {
  const subtle = subtleCrypto()
  if (!subtle) throw new Error('WebCrypto is not available')
  const publicKey = await subtle.importKey(
    'jwk',
    { kty: 'RSA', n: key.n, e: key.e, alg: KEY_ALGORITHM, ext: true },
    { name: 'RSA-OAEP', hash: 'SHA-256' },
    false,
    ['encrypt'],
  )
  const encryptedKey = new Uint8Array(
    await subtle.encrypt({ name: 'RSA-OAEP' }, publicKey, buffer(contentKey)),
  )
  const aesKey = await subtle.importKey('raw', buffer(contentKey), { name: 'AES-GCM' }, false, [
    'encrypt',
  ])
  const sealed = await subtle.encrypt(
    { name: 'AES-GCM', iv: buffer(iv), additionalData: buffer(aad), tagLength: TAG_LENGTH * 8 },
    aesKey,
    buffer(plaintext),
  )
  return { encryptedKey, ...splitTag(new Uint8Array(sealed)) }
}

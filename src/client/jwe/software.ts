import { gcm } from '@noble/ciphers/aes.js'
import { base64UrlDecode } from './base64url'
import { splitTag, type SealEngine } from './engine'
import { ENCRYPTION_FAILED, SealError } from './errors'
import { secureRandomBytes } from './random'
import { rsaOaepSha256Encrypt } from './rsaOaep'

/**
 * Seals without the platform facility: RSA-OAEP-256 over native big integers and
 * AES-256-GCM in software. Loaded only when first needed.
 */
// eslint-disable-next-line @typescript-eslint/require-await -- async so that a failure rejects, as the platform engine does
export const softwareEngine: SealEngine = async ({ key, contentKey, iv, aad, plaintext }) => {
  const seed = secureRandomBytes(32)
  try {
    const encryptedKey = rsaOaepSha256Encrypt(
      base64UrlDecode(key.n),
      base64UrlDecode(key.e),
      contentKey,
      seed,
    )
    return { encryptedKey, ...splitTag(gcm(contentKey, iv, aad).encrypt(plaintext)) }
  } catch {
    throw new SealError(ENCRYPTION_FAILED)
  }
}

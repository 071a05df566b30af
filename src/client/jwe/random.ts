import { NO_SECURE_RANDOM, SealError } from './errors'

/** Bytes from the platform's secure random source; there is no fallback to a weaker one. */
export function secureRandomBytes(length: number): Uint8Array {
  const source = (globalThis as { crypto?: Crypto }).crypto
  if (!source || typeof source.getRandomValues !== 'function') {
    throw new SealError(NO_SECURE_RANDOM)
  }
  return source.getRandomValues(new Uint8Array(length))
}

export function toHex(bytes: Uint8Array): string {
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')
}

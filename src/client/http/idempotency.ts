import type { RequestOptions } from './types'

export const IDEMPOTENCY_HEADER = 'Idempotency-Key'

/**
 * Request options carrying an idempotency key. Create the key once per logical
 * operation and pass the same key again when that operation is retried.
 */
export function idempotencyOptions(key: string | null | undefined): RequestOptions {
  return key ? { headers: { [IDEMPOTENCY_HEADER]: key } } : {}
}

/** A fresh random UUID (version 4), also where `crypto.randomUUID` is unavailable. */
export function newIdempotencyKey(): string {
  if (typeof crypto.randomUUID === 'function') return crypto.randomUUID()
  const bytes = crypto.getRandomValues(new Uint8Array(16))
  bytes[6] = (bytes[6] & 0x0f) | 0x40
  bytes[8] = (bytes[8] & 0x3f) | 0x80
  const hex = Array.from(bytes, (byte) => byte.toString(16).padStart(2, '0')).join('')
  return `${hex.slice(0, 8)}-${hex.slice(8, 12)}-${hex.slice(12, 16)}-${hex.slice(16, 20)}-${hex.slice(20)}`
}

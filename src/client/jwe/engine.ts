import type { JweKey } from './keySet'

/** The inputs of one content encryption; the key and vector are fresh for every body. */
export interface SealInput {
  key: JweKey
  /** 32-byte content key. */
  contentKey: Uint8Array
  /** 12-byte initialisation vector. */
  iv: Uint8Array
  /** The encoded protected header as ASCII bytes. */
  aad: Uint8Array
  plaintext: Uint8Array
}

export interface SealOutput {
  encryptedKey: Uint8Array
  ciphertext: Uint8Array
  /** 16-byte authentication tag. */
  tag: Uint8Array
}

/** RSA-OAEP-256 of the content key and AES-256-GCM of the plaintext. */
export type SealEngine = (input: SealInput) => Promise<SealOutput>

export const TAG_LENGTH = 16

/** Splits an AES-GCM result (ciphertext followed by its tag). */
export function splitTag(sealed: Uint8Array): Pick<SealOutput, 'ciphertext' | 'tag'> {
  return {
    ciphertext: sealed.slice(0, sealed.length - TAG_LENGTH),
    tag: sealed.slice(sealed.length - TAG_LENGTH),
  }
}

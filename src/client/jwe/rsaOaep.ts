import { sha256 } from '@noble/hashes/sha2.js'

const HASH_LENGTH = 32

export function bytesToBigInt(bytes: Uint8Array): bigint {
  let value = 0n
  for (const byte of bytes) value = (value << 8n) | BigInt(byte)
  return value
}

/** The big-endian bytes of `value`, left-padded with zeros to `length`. */
export function bigIntToBytes(value: bigint, length: number): Uint8Array {
  const bytes = new Uint8Array(length)
  let rest = value
  for (let index = length - 1; index >= 0; index--) {
    bytes[index] = Number(rest & 0xffn)
    rest >>= 8n
  }
  if (rest !== 0n) throw new Error('integer too large')
  return bytes
}

export function modPow(base: bigint, exponent: bigint, modulus: bigint): bigint {
  let result = 1n
  let square = base % modulus
  for (let rest = exponent; rest > 0n; rest >>= 1n) {
    if (rest & 1n) result = (result * square) % modulus
    square = (square * square) % modulus
  }
  return result
}

/** MGF1 with SHA-256. */
function mgf1(seed: Uint8Array, length: number): Uint8Array {
  const mask = new Uint8Array(length)
  const block = new Uint8Array(seed.length + 4)
  block.set(seed)
  for (let counter = 0, offset = 0; offset < length; counter++, offset += HASH_LENGTH) {
    new DataView(block.buffer).setUint32(seed.length, counter)
    const digest = sha256(block)
    mask.set(digest.subarray(0, Math.min(HASH_LENGTH, length - offset)), offset)
  }
  return mask
}

function xorInPlace(target: Uint8Array, mask: Uint8Array): void {
  for (let index = 0; index < target.length; index++) target[index] ^= mask[index]
}

/**
 * RSAES-OAEP encryption with SHA-256 as the OAEP and MGF1 hash and an empty
 * label. `seed` is 32 fresh random bytes.
 */
export function rsaOaepSha256Encrypt(
  modulus: Uint8Array,
  exponent: Uint8Array,
  message: Uint8Array,
  seed: Uint8Array,
): Uint8Array {
  const n = bytesToBigInt(modulus)
  const e = bytesToBigInt(exponent)
  if (n === 0n || e === 0n || seed.length !== HASH_LENGTH) throw new Error('invalid RSA input')
  const k = Math.ceil(n.toString(2).length / 8)
  if (message.length > k - 2 * HASH_LENGTH - 2) throw new Error('message too long')

  const db = new Uint8Array(k - HASH_LENGTH - 1)
  db.set(sha256(new Uint8Array(0)))
  db[db.length - message.length - 1] = 0x01
  db.set(message, db.length - message.length)
  xorInPlace(db, mgf1(seed, db.length))
  const maskedSeed = seed.slice()
  xorInPlace(maskedSeed, mgf1(db, HASH_LENGTH))

  const encoded = new Uint8Array(k)
  encoded.set(maskedSeed, 1)
  encoded.set(db, 1 + HASH_LENGTH)
  return bigIntToBytes(modPow(bytesToBigInt(encoded), e, n), k)
}

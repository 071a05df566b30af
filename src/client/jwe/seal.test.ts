import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { jsonResponse, mockFetch, type FetchCall } from '@/test/fetch'
import { openWithTestKey, testJweKey, testPublicJwk } from '@/test/jwe'

const toastError = vi.hoisted(() => vi.fn())
vi.mock('@/ui/toast', () => ({ notify: { error: toastError } }))

import { ApiError } from '@/client/http'
import {
  BODY_NOT_SERIALIZABLE,
  ENCRYPTION_FAILED,
  KEY_COUNT_INVALID,
  KEY_FIELD_INVALID,
  KEY_SET_INVALID,
  NO_SECURE_RANDOM,
  SealError,
  seal,
  sealedPatch,
  sealedPost,
  sealWithKey,
  type SealPath,
} from './index'

const jwk = testPublicJwk()
const body = { username: '测试用户', password: '密码-pass-1234', rememberAccount: true }

/** A service publishing `keySet` and accepting every other call. */
function service(keySet: unknown = { keys: [jwk] }) {
  return mockFetch(({ url }) =>
    url.endsWith('/common/jwe/public_keys') ? jsonResponse(keySet) : jsonResponse({ ok: true }),
  )
}

function bodyOf(call: FetchCall): string {
  return call.init.body as string
}

async function sealFailure(promise: Promise<unknown>): Promise<Error> {
  try {
    await promise
  } catch (error) {
    return error as Error
  }
  throw new Error('sealing succeeded')
}

beforeEach(() => toastError.mockClear())
afterEach(() => {
  vi.unstubAllGlobals()
  vi.useRealTimers()
})

describe('key set checks', () => {
  it.each<[string, unknown, string]>([
    ['a list', [jwk], KEY_SET_INVALID],
    ['an object without keys', { key: jwk }, KEY_SET_INVALID],
    ['no keys at all', { keys: [] }, KEY_COUNT_INVALID],
    ['two keys', { keys: [jwk, { ...jwk, kid: 'second' }] }, KEY_COUNT_INVALID],
    ['keys that are not a list', { keys: jwk }, KEY_COUNT_INVALID],
    ['a key that is not an object', { keys: ['key'] }, KEY_COUNT_INVALID],
    ['use sig', { keys: [{ ...jwk, use: 'sig' }] }, KEY_FIELD_INVALID],
    ['alg RSA-OAEP', { keys: [{ ...jwk, alg: 'RSA-OAEP' }] }, KEY_FIELD_INVALID],
    ['kty EC', { keys: [{ ...jwk, kty: 'EC' }] }, KEY_FIELD_INVALID],
    ['an empty kid', { keys: [{ ...jwk, kid: '' }] }, KEY_FIELD_INVALID],
    ['a padded modulus', { keys: [{ ...jwk, n: `${jwk.n}=` }] }, KEY_FIELD_INVALID],
    ['a modulus in plain base64', { keys: [{ ...jwk, n: 'ab+/' }] }, KEY_FIELD_INVALID],
    ['no exponent', { keys: [{ ...jwk, e: undefined }] }, KEY_FIELD_INVALID],
  ])('%s fails with its text and sends nothing', async (_, keySet, message) => {
    const { calls } = service(keySet)
    const error = await sealFailure(sealedPost('/auth/login', body))
    expect(error).toBeInstanceOf(SealError)
    expect(error.message).toBe(message)
    expect(calls.map((call) => call.url)).toEqual(['/api/v1/common/jwe/public_keys'])
  })

  it('a failed key set read is an ApiError of the request layer, shown once', async () => {
    const { calls } = mockFetch(() =>
      jsonResponse({ code: 'UNAVAILABLE', message: '服务维护中' }, 503),
    )
    const error = await sealFailure(sealedPost('/auth/login', body))
    expect(error).toBeInstanceOf(ApiError)
    expect(calls).toHaveLength(1)
    expect(toastError).toHaveBeenCalledTimes(1)
    toastError.mockClear()
    await sealFailure(seal(body, { ignoreToast: true }))
    expect(toastError).not.toHaveBeenCalled()
  })
})

describe('sealed calls', () => {
  it('read the key set afresh for every body and post application/jose', async () => {
    const { calls } = service()
    await sealedPost('/game-accounts', body, {
      headers: { 'content-type': 'application/json', 'Idempotency-Key': 'k-1' },
    })
    await sealedPatch('/game-accounts/a%2Fb', body)
    expect(calls.map((call) => [call.init.method, call.url])).toEqual([
      ['GET', '/api/v1/common/jwe/public_keys'],
      ['POST', '/api/v1/game-accounts'],
      ['GET', '/api/v1/common/jwe/public_keys'],
      ['PATCH', '/api/v1/game-accounts/a%2Fb'],
    ])
    const post = new Headers(calls[1].init.headers)
    expect(post.get('Content-Type')).toBe('application/jose')
    expect(post.get('Idempotency-Key')).toBe('k-1')
    expect(new Headers(calls[0].init.headers).has('Idempotency-Key')).toBe(false)
    const opened = await openWithTestKey(bodyOf(calls[1]))
    expect(opened.payload).toEqual(body)
    expect(bodyOf(calls[3])).not.toBe(bodyOf(calls[1]))
  })

  it('writes the header members in order and takes a fresh jti, iat, key and vector', async () => {
    vi.useFakeTimers({ toFake: ['Date'] })
    vi.setSystemTime(Date.UTC(2030, 0, 1, 0, 0, 0, 900))
    service()
    const first = await seal(body)
    vi.setSystemTime(Date.UTC(2030, 0, 1, 0, 0, 3, 100))
    const second = await seal(body)

    const [a, b] = await Promise.all([openWithTestKey(first), openWithTestKey(second)])
    expect(Object.keys(a.header)).toEqual(['alg', 'enc', 'kid', 'iat', 'jti'])
    expect(a.headerText).toMatch(/^\{"alg":"RSA-OAEP-256","enc":"A256GCM","kid":"test-key",/)
    expect(a.header.iat).toBe(Date.UTC(2030, 0, 1) / 1000)
    expect((b.header.iat as number) - (a.header.iat as number)).toBe(3)
    expect(a.header.jti).toMatch(/^[0-9a-f]{32}$/)
    expect(b.header.jti).not.toBe(a.header.jti)
    expect(a.parts[1]).not.toEqual(b.parts[1])
    expect(a.parts[2]).toHaveLength(12)
    expect(a.parts[2]).not.toEqual(b.parts[2])
    expect(a.parts[4]).toHaveLength(16)
    expect(a.payload).toEqual(b.payload)
  })
})

describe('the two paths', () => {
  it.each<SealPath>(['platform', 'software'])('%s path opens to the same payload', async (path) => {
    const sealed = await sealWithKey(testJweKey(), body, { path })
    expect(sealed.split('.')).toHaveLength(5)
    expect(sealed).toMatch(/^[A-Za-z0-9_-]+(\.[A-Za-z0-9_-]+){4}$/)
    const opened = await openWithTestKey(sealed)
    expect(opened.payload).toEqual(body)
    expect(opened.parts[1]).toHaveLength(256)
  })

  it('takes the software path where WebCrypto is missing (insecure context)', async () => {
    const realCrypto = globalThis.crypto
    service()
    vi.stubGlobal('crypto', { getRandomValues: realCrypto.getRandomValues.bind(realCrypto) })
    const sealed = await seal(body)
    vi.unstubAllGlobals()
    await expect(openWithTestKey(sealed)).resolves.toMatchObject({ payload: body })
  })

  it.each<[string, () => void, unknown, string]>([
    ['no secure random source', () => vi.stubGlobal('crypto', {}), body, NO_SECURE_RANDOM],
    ['a body without JSON form', () => {}, undefined, BODY_NOT_SERIALIZABLE],
    ['a body that cannot be serialised', () => {}, { amount: 1n }, BODY_NOT_SERIALIZABLE],
  ])('%s fails with its text', async (_, arrange, content, message) => {
    arrange()
    const error = await sealFailure(sealWithKey(testJweKey(), content, { path: 'software' }))
    expect(error).toMatchObject({ name: 'SealError', message })
  })

  it.each<SealPath>(['platform', 'software'])(
    '%s path reports a key too small for the content key',
    async (path) => {
      const error = await sealFailure(
        sealWithKey({ kid: 'tiny', n: 'wQ', e: 'AQAB' }, body, { path }),
      )
      expect(error).toMatchObject({ name: 'SealError', message: ENCRYPTION_FAILED })
    },
  )
})

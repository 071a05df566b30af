import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { hangingFetch, jsonResponse, mockFetch } from '@/test/fetch'

const toastError = vi.hoisted(() => vi.fn())
vi.mock('@/ui/toast', () => ({ notify: { error: toastError } }))

import {
  ApiError,
  createHttpClient,
  encodedBody,
  idempotencyOptions,
  newIdempotencyKey,
} from './index'
import { AUTH_EXPIRED_EVENT } from './authExpiry'
import { createErrorToaster } from './errorToast'

const CONNECTION_MESSAGE = '无法确认服务响应，请检查 API 服务与网络后重试'

async function failure(promise: Promise<unknown>): Promise<ApiError> {
  try {
    await promise
  } catch (error) {
    expect(error).toBeInstanceOf(ApiError)
    return error as ApiError
  }
  throw new Error('the call succeeded')
}

function toastTexts(): string[] {
  return toastError.mock.calls.map(([text]) => text as string)
}

// Each test starts well past the de-duplication window of the one before.
let clock = Date.UTC(2030, 0, 1)
beforeEach(() => {
  vi.useFakeTimers()
  clock += 60_000
  vi.setSystemTime(clock)
  toastError.mockClear()
})

afterEach(() => {
  vi.useRealTimers()
  vi.unstubAllGlobals()
})

describe('transport', () => {
  it('sends JSON under /api/v1 with cookies, Accept, query and caller headers', async () => {
    const { calls } = mockFetch(() => jsonResponse({ ok: true }))
    const http = createHttpClient()
    await expect(
      http.post(
        '/game-accounts',
        { price: '100.00' },
        {
          params: { page: 1 },
          ...idempotencyOptions('key-1'),
        },
      ),
    ).resolves.toEqual({ ok: true })

    const [{ url, init }] = calls
    const headers = new Headers(init.headers)
    expect(url).toBe('/api/v1/game-accounts?page=1')
    expect(init.method).toBe('POST')
    expect(init.credentials).toBe('include')
    expect(init.body).toBe('{"price":"100.00"}')
    expect(headers.get('Accept')).toBe('application/json')
    expect(headers.get('Content-Type')).toBe('application/json')
    expect(headers.get('Idempotency-Key')).toBe('key-1')
  })

  it('makes v4 UUID idempotency keys, also where randomUUID is missing', () => {
    const uuid = /^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$/
    expect(newIdempotencyKey()).toMatch(uuid)
    const { getRandomValues } = crypto
    vi.stubGlobal('crypto', { getRandomValues: getRandomValues.bind(crypto) })
    const keys = [newIdempotencyKey(), newIdempotencyKey()]
    expect(keys[0]).toMatch(uuid)
    expect(keys[0]).not.toBe(keys[1])
    expect(idempotencyOptions('')).toEqual({})
    expect(idempotencyOptions(undefined)).toEqual({})
  })

  it('sends a pre-encoded body with its own content type', async () => {
    const { calls } = mockFetch(() => jsonResponse({}))
    await createHttpClient().post('/auth/login', encodedBody('a.b.c.d.e', 'application/jose'))
    expect(calls[0].init.body).toBe('a.b.c.d.e')
    expect(new Headers(calls[0].init.headers).get('Content-Type')).toBe('application/jose')
  })

  it('uploads the fields as multipart parts in their order, files as files', async () => {
    const { calls } = mockFetch(() => jsonResponse({}))
    const file = new File(['png'], 'shot.png', { type: 'image/png' })
    await createHttpClient().upload('/uploads', { purpose: 'cover', file, order: 2 })
    const form = calls[0].init.body as FormData
    expect([...form.keys()]).toEqual(['purpose', 'file', 'order'])
    expect(form.get('file')).toBeInstanceOf(File)
    expect((form.get('file') as File).name).toBe('shot.png')
    expect(form.get('order')).toBe('2')
    expect(new Headers(calls[0].init.headers).has('Content-Type')).toBe(false)
  })

  it('downloads bytes with their content type', async () => {
    mockFetch(
      () => new Response(new Uint8Array([1, 2, 3]), { headers: { 'Content-Type': 'image/png' } }),
    )
    const result = await createHttpClient().download('/files/1')
    expect(result.contentType).toBe('image/png')
    expect(new Uint8Array(await result.blob.arrayBuffer())).toEqual(new Uint8Array([1, 2, 3]))
  })

  it('sends the XSRF-TOKEN cookie as X-XSRF-TOKEN', async () => {
    document.cookie = 'XSRF-TOKEN=abc%3D%3D'
    const { calls } = mockFetch(() => jsonResponse({}))
    await createHttpClient().get('/auth/status')
    expect(new Headers(calls[0].init.headers).get('X-XSRF-TOKEN')).toBe('abc==')
    document.cookie = 'XSRF-TOKEN=; expires=Thu, 01 Jan 1970 00:00:00 GMT'
  })
})

describe('answers', () => {
  it.each([
    ['204 answer', () => new Response(null, { status: 204 }), undefined],
    ['JSON object', () => jsonResponse({ id: 'a' }), { id: 'a' }],
    ['JSON array', () => jsonResponse([1, 2]), [1, 2]],
  ])('%s resolves with its body', async (_, answer, expected) => {
    mockFetch(answer)
    await expect(createHttpClient().delete('/game-accounts/1')).resolves.toEqual(expected)
  })

  it.each([
    ['an HTML page', () => new Response('<!doctype html><html></html>', { status: 200 })],
    ['an empty 200', () => new Response('', { status: 200 })],
    ['a bare JSON string', () => jsonResponse('ok')],
    ['JSON null', () => jsonResponse(null)],
    ['a network failure', () => Promise.reject(new TypeError('Failed to fetch'))],
  ])('%s fails with CONNECTION_ERROR', async (_, answer) => {
    mockFetch(answer)
    const error = await failure(createHttpClient().get('/workbench'))
    expect(error).toMatchObject({
      status: 0,
      code: 'CONNECTION_ERROR',
      message: CONNECTION_MESSAGE,
    })
    expect(toastTexts()).toEqual([CONNECTION_MESSAGE])
  })

  it('hands back an unchecked body with responseReturn body', async () => {
    mockFetch(() => new Response('plain text', { status: 200 }))
    await expect(createHttpClient().get('/raw', { responseReturn: 'body' })).resolves.toBe(
      'plain text',
    )
  })

  it('times out after 15 s by default, or after the given time-out', async () => {
    hangingFetch()
    const http = createHttpClient()
    const byDefault = failure(http.get('/slow'))
    const custom = failure(http.get('/import', { timeout: 120_000 }))
    let customSettled = false
    void custom.then(() => (customSettled = true))

    await vi.advanceTimersByTimeAsync(15_000)
    expect(await byDefault).toMatchObject({ status: 0, code: 'CONNECTION_ERROR' })
    expect(customSettled).toBe(false)
    await vi.advanceTimersByTimeAsync(105_000)
    expect(await custom).toMatchObject({ status: 0, code: 'CONNECTION_ERROR' })
  })

  it('cancels through an outside signal without a toast, before or while it runs', async () => {
    const { calls } = hangingFetch()
    const http = createHttpClient()
    const early = new AbortController()
    early.abort()
    expect(await failure(http.get('/export', { signal: early.signal }))).toMatchObject({
      code: 'CANCELLED',
    })
    expect(calls).toHaveLength(0)

    const running = new AbortController()
    const call = failure(http.get('/export', { signal: running.signal, timeout: 120_000 }))
    await vi.advanceTimersByTimeAsync(1_000)
    running.abort()
    expect(await call).toMatchObject({ status: 0, code: 'CANCELLED' })
    expect(toastTexts()).toEqual([])
  })
})

describe('error conversion and display text', () => {
  it.each([
    [
      '400 without a body',
      () => new Response(null, { status: 400 }),
      { status: 400, code: 'HTTP_ERROR', message: '请求失败', requestId: '' },
      '请求失败',
    ],
    [
      'Chinese service message',
      () => jsonResponse({ code: 'CONFLICT', message: '账号已存在', requestId: 'r1' }, 409),
      { status: 409, code: 'CONFLICT', message: '账号已存在', requestId: 'r1' },
      '账号已存在',
    ],
    [
      'English 500 message',
      () => jsonResponse({ code: 'INTERNAL', message: 'database is locked' }, 500),
      { status: 500, code: 'INTERNAL', message: 'database is locked' },
      '请求失败，请稍后重试',
    ],
    [
      'members of the wrong type',
      () => jsonResponse({ code: 7, message: ['x'], requestId: null }, 422),
      { status: 422, code: 'HTTP_ERROR', message: '请求失败', requestId: '' },
      '请求失败',
    ],
    [
      'an HTML error page',
      () => new Response('<h1>Bad Gateway</h1>', { status: 502 }),
      { status: 502, code: 'HTTP_ERROR', message: '请求失败' },
      '请求失败',
    ],
  ])('%s', async (_, answer, expected, toast) => {
    mockFetch(answer)
    const error = await failure(createHttpClient().get('/accounts'))
    expect(error.name).toBe('ApiError')
    expect(error).toMatchObject(expected)
    expect(toastTexts()).toEqual([toast])
  })
})

describe('toast rule', () => {
  it('shows an equal failure once within 2500 ms and again after', async () => {
    mockFetch(() => jsonResponse({ code: 'BUSY', message: '服务繁忙' }, 503))
    const http = createHttpClient()
    await failure(http.get('/a'))
    vi.advanceTimersByTime(2499)
    await failure(http.get('/b'))
    expect(toastTexts()).toEqual(['服务繁忙'])
    expect(toastError.mock.calls[0][1]).toEqual({ id: 'api:503:BUSY:服务繁忙' })

    vi.advanceTimersByTime(1)
    await failure(http.get('/c'))
    expect(toastTexts()).toEqual(['服务繁忙', '服务繁忙'])
  })

  it('shows different failures side by side and one error object only once', () => {
    const shown: Array<[string, string | undefined]> = []
    const toaster = createErrorToaster(
      (text, id) => shown.push([text, id]),
      () => 0,
    )
    const error = new ApiError(409, 'CONFLICT', '版本已变化')
    toaster(error)
    toaster(error)
    toaster(new ApiError(404, 'NOT_FOUND', '记录不存在'))
    toaster(new Error('boom'))
    toaster(new Error('boom'))
    expect(shown).toEqual([
      ['版本已变化', 'api:409:CONFLICT:版本已变化'],
      ['记录不存在', 'api:404:NOT_FOUND:记录不存在'],
      ['请求失败，请稍后重试', undefined],
      ['请求失败，请稍后重试', undefined],
    ])
  })

  it.each([
    ['ignoreToast', { ignoreToast: true }, 0],
    ['onResponseFailure returning true', { onResponseFailure: () => true }, 0],
    ['onResponseFailure returning nothing', { onResponseFailure: () => undefined }, 1],
  ])('%s', async (_, options, toasts) => {
    mockFetch(() => jsonResponse({ message: '不允许' }, 403))
    const seen: ApiError[] = []
    const error = await failure(
      createHttpClient().get('/stores', {
        ...options,
        onResponseFailure: (e) => {
          seen.push(e)
          return 'onResponseFailure' in options ? options.onResponseFailure() : undefined
        },
      }),
    )
    expect(seen).toEqual([error])
    expect(toastError).toHaveBeenCalledTimes(toasts)
  })
})

describe('expiry rule', () => {
  it.each([
    ['/auth/login', {}, false],
    ['/auth/status', {}, false],
    ['/auth/me', {}, true],
    ['/auth/me', { suppressAuthExpired: true }, false],
    ['/auth/tenant', {}, true],
    ['/auth/workspaces', {}, true],
    ['/auth/logout', {}, true],
    ['/accounts', {}, true],
    ['/accounts?page=2', { suppressAuthExpired: true }, false],
  ])('401 from %s %o raises auth-expired: %s', async (path, options, raised) => {
    mockFetch(() => jsonResponse({ code: 'UNAUTHENTICATED', message: '请先登录' }, 401))
    const listener = vi.fn((event: Event) => expect(event.constructor).toBe(Event))
    window.addEventListener(AUTH_EXPIRED_EVENT, listener)
    await failure(createHttpClient().get(path, options))
    window.removeEventListener(AUTH_EXPIRED_EVENT, listener)
    expect(listener).toHaveBeenCalledTimes(raised ? 1 : 0)
  })

  it('never raises it for other statuses', async () => {
    mockFetch(() => jsonResponse({ message: '无权限' }, 403))
    const listener = vi.fn()
    window.addEventListener(AUTH_EXPIRED_EVENT, listener)
    await failure(createHttpClient().get('/accounts'))
    window.removeEventListener(AUTH_EXPIRED_EVENT, listener)
    expect(listener).not.toHaveBeenCalled()
  })
})

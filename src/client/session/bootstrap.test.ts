import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { jsonResponse, mockFetch } from '@/test/fetch'

const toastError = vi.hoisted(() => vi.fn())
vi.mock('@/ui/toast', () => ({ notify: { error: toastError } }))

import { ApiError, AUTH_EXPIRED_EVENT } from '@/client/http'
import {
  resetBootstrapWiring,
  setBootstrapWiring,
  useSessionBootstrap,
  type Identity,
} from './index'

const alice: Identity = { username: 'alice', isAdmin: false, roles: [], workspace: 'tenant' }
const bob: Identity = { username: 'bob', isAdmin: true, roles: [], workspace: 'tenant' }

function deferred<T>() {
  let resolve!: (value: T) => void
  let reject!: (error: unknown) => void
  const promise = new Promise<T>((res, rej) => ((resolve = res), (reject = rej)))
  return { promise, resolve, reject }
}

beforeEach(() => {
  setActivePinia(createPinia())
  resetBootstrapWiring()
  toastError.mockClear()
})
afterEach(() => vi.unstubAllGlobals())

describe('session bootstrap', () => {
  it('reads /auth/me and reports its progress up to ready', async () => {
    const { calls } = mockFetch(() => jsonResponse(alice))
    const bootstrap = useSessionBootstrap()
    const run = bootstrap.initialize()
    expect(bootstrap.phase).toBe('loading')
    expect(bootstrap.menuLoading).toBe(true)
    await expect(run).resolves.toEqual(alice)
    expect(calls.map((call) => call.url)).toEqual(['/api/v1/auth/me'])
    expect(bootstrap).toMatchObject({
      phase: 'ready',
      progress: 4,
      menuLoading: false,
      error: null,
    })
    expect(bootstrap.identity).toEqual(alice)
  })

  it('fails quietly on 401: no toast, no auth-expired, phase error', async () => {
    mockFetch(() => jsonResponse({ code: 'UNAUTHENTICATED', message: '请先登录' }, 401))
    const expired = vi.fn()
    window.addEventListener(AUTH_EXPIRED_EVENT, expired)
    const bootstrap = useSessionBootstrap()
    await expect(bootstrap.initialize()).rejects.toBeInstanceOf(ApiError)
    window.removeEventListener(AUTH_EXPIRED_EVENT, expired)
    expect(expired).not.toHaveBeenCalled()
    expect(toastError).not.toHaveBeenCalled()
    expect(bootstrap.phase).toBe('error')
    expect((bootstrap.error as ApiError).status).toBe(401)
  })

  it('shares a pending run and reuses an established session', async () => {
    const readIdentity = vi.fn().mockResolvedValue(alice)
    setBootstrapWiring({ readIdentity })
    const bootstrap = useSessionBootstrap()
    await Promise.all([bootstrap.initialize(), bootstrap.initialize({ loadMenus: false })])
    await expect(bootstrap.initialize()).resolves.toEqual(alice)
    expect(readIdentity).toHaveBeenCalledTimes(1)
  })

  it('goes on with the menus after a pending identity-only run', async () => {
    const reading = deferred<Identity>()
    const readIdentity = vi.fn(() => reading.promise)
    const registerMenus = vi.fn((_: Identity, mark: (step: number) => void) => {
      mark(3)
      mark(4)
    })
    setBootstrapWiring({ readIdentity, registerMenus })
    const bootstrap = useSessionBootstrap()
    const identityOnly = bootstrap.initialize({ loadMenus: false })
    const withMenus = bootstrap.initialize()
    reading.resolve(alice)
    await expect(identityOnly).resolves.toEqual(alice)
    await expect(withMenus).resolves.toEqual(alice)
    expect(readIdentity).toHaveBeenCalledTimes(1)
    expect(registerMenus).toHaveBeenCalledTimes(1)
    expect(bootstrap.phase).toBe('ready')
  })

  it('never lets a stale answer overwrite a newer run', async () => {
    const slow = deferred<Identity>()
    const fast = deferred<Identity>()
    setBootstrapWiring({
      readIdentity: vi.fn().mockReturnValueOnce(slow.promise).mockReturnValueOnce(fast.promise),
    })
    const bootstrap = useSessionBootstrap()
    const older = bootstrap.initialize()
    const newer = bootstrap.initialize({ force: true })
    fast.resolve(bob)
    await expect(newer).resolves.toEqual(bob)
    slow.resolve(alice)
    await expect(older).resolves.toEqual(bob)
    expect(bootstrap.identity).toEqual(bob)
    expect(bootstrap.phase).toBe('ready')
  })

  it('drops a failure that arrives after a reset', async () => {
    const reading = deferred<Identity>()
    setBootstrapWiring({ readIdentity: () => reading.promise })
    const bootstrap = useSessionBootstrap()
    const run = bootstrap.initialize()
    bootstrap.reset()
    reading.reject(new ApiError(0, 'CONNECTION_ERROR', '无法确认服务响应'))
    await expect(run).rejects.toBeInstanceOf(ApiError)
    expect(bootstrap.phase).toBe('idle')
    expect(bootstrap.error).toBeNull()
  })

  it('invalidate drops the pending run but keeps the identity; progress never goes down', async () => {
    const reading = deferred<Identity>()
    const readIdentity = vi.fn().mockResolvedValueOnce(alice).mockReturnValueOnce(reading.promise)
    setBootstrapWiring({ readIdentity })
    const bootstrap = useSessionBootstrap()
    await bootstrap.initialize()
    bootstrap.markProgress(2)
    expect(bootstrap.progress).toBe(4)

    bootstrap.invalidate()
    expect(bootstrap).toMatchObject({ phase: 'idle', identity: alice })
    const run = bootstrap.initialize()
    bootstrap.invalidate()
    reading.resolve(bob)
    await expect(run).resolves.toEqual(alice)
    expect(bootstrap).toMatchObject({ identity: alice, menuLoading: false })
  })
})

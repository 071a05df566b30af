import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter, type Router } from 'vue-router'

const toastError = vi.hoisted(() => vi.fn())
vi.mock('@/ui/toast', () => ({ notify: { error: toastError } }))

import { ApiError, AUTH_EXPIRED_EVENT } from '@/client/http'
import { resetBootstrapWiring, setBootstrapWiring, useSessionBootstrap } from '@/client/session'
import { installAuthExpiryHandler } from './authExpiry'
import { installRouteGuard } from './guard'
import { routes } from './routes'

const alice = { username: 'alice', isAdmin: false, roles: [], workspace: 'tenant' as const }

function appRouter(): Router {
  const router = createRouter({ history: createMemoryHistory(), routes })
  installRouteGuard(router)
  return router
}

beforeEach(() => {
  setActivePinia(createPinia())
  resetBootstrapWiring()
  toastError.mockClear()
})

describe('route guard', () => {
  it.each([
    [401, { redirect: '/accounts?page=2' }, 0],
    [403, { redirect: '/accounts?page=2', unavailable: '1' }, 1],
  ])('a %i from /auth/me leads to sign-in with %o', async (status, query, toasts) => {
    setBootstrapWiring({
      readIdentity: () => Promise.reject(new ApiError(status, 'X', '未登录或无权访问')),
    })
    const router = appRouter()
    await router.push('/accounts?page=2')
    expect(router.currentRoute.value.path).toBe('/login')
    expect(router.currentRoute.value.query).toEqual(query)
    expect(toastError).toHaveBeenCalledTimes(toasts)
    expect(useSessionBootstrap().phase).toBe('idle')
  })

  it('lets the navigation pass when the service is unreachable', async () => {
    setBootstrapWiring({
      readIdentity: () => Promise.reject(new ApiError(0, 'CONNECTION_ERROR', '无法确认服务响应')),
    })
    const router = appRouter()
    await router.push('/accounts')
    expect(router.currentRoute.value.path).toBe('/accounts')
    expect(useSessionBootstrap().phase).toBe('error')
  })

  it('establishes the session before a business screen; public screens skip it', async () => {
    const readIdentity = vi.fn().mockResolvedValue(alice)
    setBootstrapWiring({ readIdentity })
    const router = appRouter()
    await router.push('/register')
    expect(readIdentity).not.toHaveBeenCalled()
    await router.push('/accounts')
    expect(router.currentRoute.value.name).toBe('business-page')
    expect(useSessionBootstrap()).toMatchObject({ phase: 'ready', progress: 4 })
    await router.push('/login')
    expect(useSessionBootstrap()).toMatchObject({ phase: 'idle', identity: null })
  })

  it('sends an expired session to sign-in once, however many events arrive', async () => {
    setBootstrapWiring({ readIdentity: () => Promise.resolve(alice) })
    const router = appRouter()
    const stop = installAuthExpiryHandler(router)
    await router.push('/stores?tab=2')
    const replace = vi.spyOn(router, 'replace')
    window.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
    window.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
    await vi.waitFor(() => expect(router.currentRoute.value.path).toBe('/login'))
    expect(replace).toHaveBeenCalledTimes(1)
    expect(router.currentRoute.value.query).toEqual({ redirect: '/stores?tab=2', expired: '1' })

    window.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
    await Promise.resolve()
    expect(replace).toHaveBeenCalledTimes(1)
    stop()
  })
})

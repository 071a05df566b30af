import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { jsonResponse, mockFetch } from '@/test/fetch'

const toastError = vi.hoisted(() => vi.fn())
vi.mock('@/ui/toast', () => ({ notify: { error: toastError } }))

import { ApiError } from '@/client/http'
import { fetchIdentity, parseIdentity, useIdentityStore, type Identity } from './index'

const valid = {
  username: 'alice',
  isAdmin: false,
  roles: null,
  roleNames: ['销售'],
  permissions: ['account.view'],
  workspace: 'tenant',
  hasWorkspaceChoice: false,
  displayName: 'Alice',
  actorId: 'actor-1',
  catalogLocked: 'anything',
  company: {
    name: '星河',
    shortName: '星河',
    logo: '',
    contact: '',
    phone: '',
    address: '',
    intro: '',
  },
}

beforeEach(() => {
  setActivePinia(createPinia())
  toastError.mockClear()
})

describe('identity validation', () => {
  it('accepts a complete record, reading a null role list as none', () => {
    expect(parseIdentity(valid)).toMatchObject({ username: 'alice', roles: [], actorId: 'actor-1' })
  })

  it.each<[string, Record<string, unknown>]>([
    ['username not a text', { username: 7 }],
    ['isAdmin missing', { isAdmin: undefined }],
    ['roles not a list', { roles: 'sales' }],
    ['roles holding a number', { roles: ['sales', 1] }],
    ['permissions null', { permissions: null }],
    ['tenantPermissions not texts', { tenantPermissions: [true] }],
    ['an unknown workspace', { workspace: 'admin' }],
    ['a boolean member as text', { mustChangeCredentials: 'false' }],
    ['a text member null', { tenantId: null }],
    ['a text member as number', { actorId: 12 }],
    ['a company missing a member', { company: { ...valid.company, intro: undefined } }],
    ['a company that is a list', { company: [] }],
  ])('rejects %s', (_, change) => {
    expect(parseIdentity({ ...valid, ...change })).toBeNull()
  })

  it('raises INVALID_RESPONSE with a toast unless the caller handles it', async () => {
    mockFetch(() => jsonResponse({ ...valid, workspace: 'admin' }))
    const error = await fetchIdentity().catch((failure: unknown) => failure)
    expect(error).toBeInstanceOf(ApiError)
    expect(error).toMatchObject({
      status: 0,
      code: 'INVALID_RESPONSE',
      message: '无法读取当前登录身份',
    })
    expect(toastError).toHaveBeenCalledWith('无法读取当前登录身份', expect.anything())

    toastError.mockClear()
    await fetchIdentity({ onResponseFailure: () => true }).catch(() => {})
    await fetchIdentity({ ignoreToast: true }).catch(() => {})
    expect(toastError).not.toHaveBeenCalled()
  })
})

describe('identity store', () => {
  it('drops an identity that answers after a sign-out', async () => {
    let answer!: (response: Response) => void
    mockFetch(() => new Promise<Response>((resolve) => (answer = resolve)))
    const store = useIdentityStore()
    const loading = store.loadIdentity()
    store.reset()
    answer(jsonResponse(valid))
    await loading
    expect(store.identity).toEqual({ username: '', isAdmin: false, roles: [] })
    expect(store.can('account.view')).toBe(false)
  })

  it('answers can, canEdit and the role label for the current identity', async () => {
    mockFetch(() => jsonResponse(valid))
    const store = useIdentityStore()
    await store.loadIdentity()
    expect(store.identity.username).toBe('alice')
    expect(store.can('account.view')).toBe(true)
    expect(store.can('account.edit')).toBe(false)
    expect(store.roleLabel).toBe('销售')
    store.setIdentity({ ...(store.identity as Identity), permissions: ['account.edit'] })
    expect(store.canEdit({ createdBy: 'actor-1' })).toBe(true)
    expect(store.canEdit({ createdBy: 'actor-2' })).toBe(false)
  })

  it('shows a failed read as a toast and keeps the identity', async () => {
    mockFetch(() => jsonResponse({ message: '服务繁忙' }, 503))
    const store = useIdentityStore()
    await expect(store.loadIdentity()).resolves.toBeUndefined()
    expect(toastError).toHaveBeenCalledTimes(1)
    expect(store.identity.username).toBe('')
  })
})

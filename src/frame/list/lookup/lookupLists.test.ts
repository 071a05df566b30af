import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createPinia, setActivePinia } from 'pinia'
import { useLookupLists } from './lookupLists'

const { get, showErrorToast, fetchIdentity } = vi.hoisted(() => ({
  get: vi.fn(),
  showErrorToast: vi.fn(),
  fetchIdentity: vi.fn(),
}))
vi.mock('@/client/http', async (original) => ({
  ...(await original<typeof import('@/client/http')>()),
  http: { get },
  showErrorToast,
}))
vi.mock('@/client/session', async (original) => ({
  ...(await original<typeof import('@/client/session')>()),
  fetchIdentity,
}))

beforeEach(() => setActivePinia(createPinia()))

describe('reference lists', () => {
  it('loads only permitted kinds, the dictionary with its fixed query', async () => {
    // The inventory view lets a user read the catalogue, employees and the dictionary, not
    // the departments.
    fetchIdentity.mockResolvedValue({
      username: 'li',
      isAdmin: false,
      roles: [],
      workspace: 'tenant',
      permissions: ['account.view'],
    })
    get.mockImplementation(async (path: string) =>
      path === '/employees'
        ? {
            items: [
              { id: 'e1', name: '张三', enabled: true },
              { id: 'e2', label: '李四', enabled: false },
            ],
          }
        : {},
    )
    const lists = useLookupLists()
    expect(await lists.load()).toBe(true)
    expect(get.mock.calls.map(([path, options]) => [path, options.params])).toEqual([
      ['/games', undefined],
      ['/game-servers', undefined],
      ['/employees', undefined],
      ['/dictionary-items', { page: 1, pageSize: 100, includeDeleted: true }],
    ])
    expect(lists.data.departments).toEqual([])
    expect([
      lists.name('employees', 'e2'),
      lists.name('employees', 'x9'),
      lists.name('employees', ''),
    ]).toEqual(['李四', 'x9', '—'])
    expect(lists.options('employees')).toEqual([{ value: 'e1', label: '张三' }])
  })

  it('reports false after the toast when a list fails', async () => {
    fetchIdentity.mockResolvedValue({ username: 'boss', isAdmin: true, roles: [] })
    const failure = new Error('x')
    get.mockRejectedValue(failure)
    expect(await useLookupLists().load()).toBe(false)
    expect(showErrorToast).toHaveBeenCalledWith(failure)
  })
})

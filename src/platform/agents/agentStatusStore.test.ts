import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { useIdentityStore, type Identity } from '@/client/session'
import type { AgentStatus } from '@/platform/api/agents'
import { AGENT_POLL_MS, useAgentStatusStore } from './agentStatusStore'

const api = vi.hoisted(() => ({
  fetchTenantAgent: vi.fn(),
  fetchPlatformAgent: vi.fn(),
  showAgentWindow: vi.fn(),
}))
vi.mock('@/platform/api/agents', () => api)

const tenantUser = (tenantId: string, permissions = ['platforms.view']): Identity => ({
  username: 'clerk',
  isAdmin: false,
  roles: [],
  workspace: 'tenant',
  tenantId,
  permissions,
})
const operator = (permissions: string[]): Identity => ({
  username: 'operator',
  isAdmin: false,
  roles: [],
  workspace: 'platform',
  permissions,
})
const OFFLINE: AgentStatus = { agent: null, required: true }

/** A read that answers only when told. */
function pending<T>() {
  let resolve!: (value: T) => void
  let reject!: (error: unknown) => void
  const promise = new Promise<T>((ok, fail) => {
    resolve = ok
    reject = fail
  })
  return { promise, resolve, reject }
}

async function settle(): Promise<void> {
  await vi.advanceTimersByTimeAsync(0)
  await nextTick()
}

function start(identity: Identity) {
  setActivePinia(createPinia())
  const identityStore = useIdentityStore()
  identityStore.setIdentity(identity)
  return { identityStore, agents: useAgentStatusStore() }
}

beforeEach(() => {
  vi.useFakeTimers()
  for (const call of Object.values(api)) call.mockReset()
  api.fetchTenantAgent.mockResolvedValue(OFFLINE)
  api.fetchPlatformAgent.mockResolvedValue({ agent: null, queued: false })
})
afterEach(() => {
  vi.useRealTimers()
})

describe('login machine status polling', () => {
  it('reads at once, then every 10 s while reads succeed', async () => {
    const { agents } = start(tenantUser('t1'))
    await settle()
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(1)
    expect(agents.status).toEqual(OFFLINE)

    await vi.advanceTimersByTimeAsync(AGENT_POLL_MS - 1)
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(1)
    await vi.advanceTimersByTimeAsync(1)
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(2)
    await vi.advanceTimersByTimeAsync(AGENT_POLL_MS * 3)
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(5)
    expect(api.fetchPlatformAgent).not.toHaveBeenCalled()
  })

  it.each<[string, Identity, 'tenant' | 'platform' | 'none']>([
    ['a tenant user with platforms.view', tenantUser('t1'), 'tenant'],
    ['a tenant user without platforms.view', tenantUser('t1', ['account.view']), 'none'],
    ['an operator with platform.agent', operator(['platform.agent']), 'platform'],
    ['an operator with platform.catalog.view', operator(['platform.catalog.view']), 'platform'],
    ['an operator with platform.channels.view', operator(['platform.channels.view']), 'platform'],
    ['an operator with none of them', operator(['platform.tenants.view']), 'none'],
    ['nobody signed in', { username: '', isAdmin: false, roles: [] }, 'none'],
  ])('%s reads the status of: %s', async (_name, identity, reads) => {
    const { agents } = start(identity)
    await settle()
    await vi.advanceTimersByTimeAsync(AGENT_POLL_MS)
    expect(agents.eligible).toBe(reads !== 'none')
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(reads === 'tenant' ? 2 : 0)
    expect(api.fetchPlatformAgent).toHaveBeenCalledTimes(reads === 'platform' ? 2 : 0)
  })

  it('stops after a failure until a manual refresh', async () => {
    api.fetchTenantAgent.mockRejectedValueOnce(new Error('down'))
    const { agents } = start(tenantUser('t1'))
    await settle()
    expect(agents.failed).toBe(true)
    expect(agents.status).toBeNull()
    await vi.advanceTimersByTimeAsync(AGENT_POLL_MS * 5)
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(1)

    await agents.refresh()
    expect(agents.failed).toBe(false)
    expect(agents.status).toEqual(OFFLINE)
    await vi.advanceTimersByTimeAsync(AGENT_POLL_MS)
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(3)
  })

  it('a failure after successes clears the answer and stops polling', async () => {
    const { agents } = start(tenantUser('t1'))
    await settle()
    api.fetchTenantAgent.mockRejectedValueOnce(new Error('down'))
    await vi.advanceTimersByTimeAsync(AGENT_POLL_MS)
    expect(agents.status).toBeNull()
    expect(agents.failed).toBe(true)
    await vi.advanceTimersByTimeAsync(AGENT_POLL_MS * 3)
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(2)
  })

  it('skips a check while another runs', async () => {
    const read = pending<AgentStatus>()
    api.fetchTenantAgent.mockReturnValueOnce(read.promise)
    const { agents } = start(tenantUser('t1'))
    await settle()
    expect(agents.checking).toBe(true)
    await agents.refresh()
    await agents.refresh()
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(1)
    read.resolve(OFFLINE)
    await settle()
    expect(agents.checking).toBe(false)
    await agents.refresh()
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(2)
  })

  it('restarts on a change of tenant, workspace or eligibility, dropping older answers', async () => {
    const late = pending<AgentStatus>()
    api.fetchTenantAgent.mockReturnValueOnce(late.promise)
    const { identityStore, agents } = start(tenantUser('t1'))
    await settle()

    // Another tenant: its read runs at once although the first one has not answered.
    identityStore.setIdentity(tenantUser('t2'))
    await settle()
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(2)
    expect(agents.status).toEqual(OFFLINE)
    late.resolve({ agent: null, required: false })
    await settle()
    expect(agents.status).toEqual(OFFLINE)

    // A failed tenant read does not hold back the platform workspace.
    api.fetchTenantAgent.mockRejectedValueOnce(new Error('down'))
    await agents.refresh()
    expect(agents.failed).toBe(true)
    identityStore.setIdentity(operator(['platform.agent']))
    await settle()
    expect(agents.failed).toBe(false)
    expect(api.fetchPlatformAgent).toHaveBeenCalledTimes(1)

    // Losing the right stops polling and clears the status.
    identityStore.setIdentity(operator([]))
    await settle()
    expect(agents.status).toBeNull()
    await vi.advanceTimersByTimeAsync(AGENT_POLL_MS * 3)
    expect(api.fetchPlatformAgent).toHaveBeenCalledTimes(1)
    expect(api.fetchTenantAgent).toHaveBeenCalledTimes(3)
  })
})

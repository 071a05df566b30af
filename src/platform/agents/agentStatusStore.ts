import { defineStore } from 'pinia'
import { computed, ref, shallowRef, watch } from 'vue'
import { identityKey, useIdentityStore, type Workspace } from '@/client/session'
import { fetchPlatformAgent, fetchTenantAgent, type AgentStatus } from '@/platform/api/agents'

/** How often the status is read again after a successful read. */
export const AGENT_POLL_MS = 10_000

/**
 * The login machine's status for the whole application: read at once whenever the
 * signed-in user, tenant, workspace or eligibility changes, then every 10 s while reads
 * succeed. A failed read stops polling until the next change or a manual refresh.
 */
export const useAgentStatusStore = defineStore('agentStatus', () => {
  const identityStore = useIdentityStore()

  const workspace = computed<Workspace>(() => identityStore.workspace)
  /** Whether the signed-in user may see the login machine of this workspace. */
  const eligible = computed(() => {
    if (!identityStore.identity.username) return false
    if (workspace.value === 'platform') {
      return (
        identityStore.can('platform.agent') ||
        identityStore.can('platform.catalog.view') ||
        identityStore.can('platform.channels.view')
      )
    }
    return identityStore.can('platforms.view')
  })

  const status = shallowRef<AgentStatus | null>(null)
  const checking = ref(false)
  const failed = ref(false)

  // Raised by every change of identity: a read of an earlier identity is dropped, and does
  // not hold back the read of the new one.
  let generation = 0
  let timer: ReturnType<typeof setInterval> | undefined

  function stopPolling(): void {
    if (timer !== undefined) clearInterval(timer)
    timer = undefined
  }

  async function check(): Promise<void> {
    if (!eligible.value || checking.value) return
    const started = generation
    const read = workspace.value === 'platform' ? fetchPlatformAgent : fetchTenantAgent
    checking.value = true
    try {
      const answer = await read()
      if (started !== generation) return
      status.value = answer
      failed.value = false
      stopPolling()
      timer = setInterval(() => void check(), AGENT_POLL_MS)
    } catch {
      if (started !== generation) return
      status.value = null
      failed.value = true
      stopPolling()
    } finally {
      if (started === generation) checking.value = false
    }
  }

  function restart(): void {
    generation++
    stopPolling()
    status.value = null
    checking.value = false
    failed.value = false
    if (eligible.value) void check()
  }

  watch(
    () => JSON.stringify([identityKey(identityStore.identity), workspace.value, eligible.value]),
    restart,
    { immediate: true },
  )

  return {
    workspace,
    eligible,
    status,
    checking,
    failed,
    /** Reads the status now (skipped while a read runs). */
    refresh: check,
  }
})

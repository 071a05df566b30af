import { computed, inject, provide, ref, shallowRef, watch, type InjectionKey } from 'vue'
import { useRouter } from 'vue-router'
import { showErrorToast } from '@/client/http'
import { homePath, LOGIN_PATH, workspaceHasScreens } from '@/router'
import {
  fetchWorkspaces,
  switchWorkspace,
  useIdentityStore,
  useSessionBootstrap,
  workspaceOf,
  type WorkspaceEntry,
} from '@/client/session'

/** The workspaces the frame offers to switch to, and the switch itself. */
export function createWorkspaceList(options: { pending: () => number; disabled?: () => boolean }) {
  const router = useRouter()
  const identityStore = useIdentityStore()
  const bootstrap = useSessionBootstrap()

  const entries = shallowRef<WorkspaceEntry[]>([])
  const loading = ref(false)
  const loadFailed = ref(false)
  const switching = ref(false)
  let generation = 0

  const currentTenantId = computed(() => identityStore.identity.tenantId ?? '')
  const inTenant = computed(() => workspaceOf(identityStore.identity) === 'tenant')
  // A workspace with no screen built yet is not offered.
  const offered = computed(() =>
    entries.value.filter((entry) => workspaceHasScreens(entry.workspace)),
  )
  const tenants = computed(() =>
    offered.value.filter(
      (entry) =>
        entry.workspace === 'tenant' &&
        !(inTenant.value && entry.tenantId === currentTenantId.value),
    ),
  )
  const platform = computed(() => offered.value.find((entry) => entry.workspace === 'platform'))
  const blocked = computed(
    () => switching.value || options.pending() > 0 || options.disabled?.() === true,
  )

  async function load(): Promise<void> {
    const own = ++generation
    loading.value = true
    loadFailed.value = false
    try {
      const answer = await fetchWorkspaces({ ignoreToast: true })
      if (own === generation) entries.value = answer
    } catch {
      if (own === generation) loadFailed.value = true
    } finally {
      if (own === generation) loading.value = false
    }
  }

  function clear(): void {
    generation++
    entries.value = []
    loading.value = false
    loadFailed.value = false
  }

  watch(
    () => {
      const { workspace, tenantId, canSwitchWorkspace } = identityStore.identity
      return [workspace, tenantId, canSwitchWorkspace] as const
    },
    ([, , canSwitch]) => {
      clear()
      if (canSwitch === true) void load()
    },
    { immediate: true },
  )

  /** Makes the tenant `tenantId` (empty = the platform) current; ignored while blocked. */
  async function switchTenant(tenantId: string): Promise<void> {
    if (blocked.value) return
    switching.value = true
    try {
      await switchWorkspace(tenantId)
      const identity = await bootstrap.initialize({ force: true })
      await router.replace(homePath(identity))
    } catch (error) {
      showErrorToast(error)
      identityStore.reset()
      bootstrap.reset()
      await router.replace({ path: LOGIN_PATH, query: { unavailable: '1' } })
    } finally {
      switching.value = false
    }
  }

  /** The switch waiting for confirmation: a tenant id, or the empty text for the platform. */
  const requested = ref<string | null>(null)

  function requestSwitch(tenantId: string): void {
    if (!blocked.value) requested.value = tenantId
  }

  async function confirmSwitch(): Promise<void> {
    const tenantId = requested.value
    requested.value = null
    if (tenantId !== null) await switchTenant(tenantId)
  }

  function cancelSwitch(): void {
    requested.value = null
  }

  return {
    tenants,
    platform,
    loading,
    loadFailed,
    load,
    blocked,
    switching,
    switchTenant,
    requested,
    requestSwitch,
    confirmSwitch,
    cancelSwitch,
  }
}

export type WorkspaceList = ReturnType<typeof createWorkspaceList>

const WORKSPACE_LIST: InjectionKey<WorkspaceList> = Symbol('workspace-list')

export function provideWorkspaceList(list: WorkspaceList): void {
  provide(WORKSPACE_LIST, list)
}

export function useWorkspaceList(): WorkspaceList {
  const list = inject(WORKSPACE_LIST, null)
  if (!list) throw new Error('工作区列表需要布局上下文')
  return list
}

import { watch } from 'vue'
import type { Router } from 'vue-router'
import { identityKey, setBootstrapWiring, useIdentityStore } from '@/client/session'
import { clearMenus, registerMenus, useMenuRegistry } from './menuRegistry'

/**
 * Connects the session bootstrap to this router's menus, and clears the menus as
 * soon as the stored identity becomes another person or workspace.
 */
export function installSessionRouting(router: Router): () => void {
  setBootstrapWiring({
    registerMenus: (identity, markProgress) => registerMenus(router, identity, markProgress),
    clearMenus: () => clearMenus(router),
    menusRegistered: () => useMenuRegistry().registered,
  })
  const store = useIdentityStore()
  return watch(
    () => identityKey(store.identity),
    () => clearMenus(router),
    { flush: 'sync' },
  )
}

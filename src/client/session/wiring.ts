import { fetchIdentity, QUIET } from './api'
import type { Identity } from './identity'
import { useIdentityStore } from './identityStore'

/** What the session bootstrap relies on; menus and routes plug in here. */
export interface BootstrapWiring {
  readIdentity(): Promise<Identity>
  storeIdentity(identity: Identity): void
  /** Registers the menus and business routes of the identity; marks progress 3 and 4. */
  registerMenus(identity: Identity, markProgress: (step: number) => void): Promise<void> | void
  clearMenus(): void
  menusRegistered(): boolean
}

let menusRegistered = false

const defaultWiring: BootstrapWiring = {
  readIdentity: () => fetchIdentity(QUIET),
  storeIdentity: (identity) => useIdentityStore().setIdentity(identity),
  registerMenus: (_identity, markProgress) => {
    markProgress(3)
    markProgress(4)
    menusRegistered = true
  },
  clearMenus: () => {
    menusRegistered = false
  },
  menusRegistered: () => menusRegistered,
}

let current: BootstrapWiring = defaultWiring

export function bootstrapWiring(): BootstrapWiring {
  return current
}

/** Replaces parts of the wiring (menu registration by the router, tests). */
export function setBootstrapWiring(parts: Partial<BootstrapWiring>): void {
  current = { ...current, ...parts }
}

export function resetBootstrapWiring(): void {
  menusRegistered = false
  current = defaultWiring
}

import { http } from '@/client/http'
import type { Identity } from './identity'

/** What the session bootstrap relies on; the identity store and menus plug in here. */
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
  readIdentity: () =>
    http.get<Identity>('/auth/me', { ignoreToast: true, suppressAuthExpired: true }),
  storeIdentity: () => {},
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

/** Replaces parts of the wiring (the identity store and menu registration, tests). */
export function setBootstrapWiring(parts: Partial<BootstrapWiring>): void {
  current = { ...current, ...parts }
}

export function resetBootstrapWiring(): void {
  menusRegistered = false
  current = defaultWiring
}

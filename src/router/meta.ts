import 'vue-router'
import type { Workspace } from '@/client/session'
import type { AccessPolicy } from './screens'
import type { SettingsHubId } from './settingsPages'

declare module 'vue-router' {
  interface RouteMeta {
    /** Reachable without a signed-in session; the guard lets it pass untouched. */
    public?: boolean
    /** The workspaces the screen exists in (any when absent). */
    workspaces?: readonly Workspace[]
    /** The permission the screen needs in each workspace. */
    permission?: AccessPolicy
    /** A page of a settings hub. */
    settings?: boolean
    hub?: SettingsHubId
    title?: string
  }
}

export {}

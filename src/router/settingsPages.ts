import type { Workspace } from '@/client/session'
import {
  FEATURES,
  type AccessPolicy,
  type ScreenLoader,
  type SettingsHubId,
} from '@/frame/features'

export { SETTINGS_HUBS } from '@/frame/features'
export type { SettingsHub, SettingsHubId } from '@/frame/features'

/** A settings page: a tab of its hub, registered as a fixed route. */
export interface SettingsPage {
  path: string
  title: string
  hub: SettingsHubId
  workspaces: readonly Workspace[]
  policy: AccessPolicy
  /** The page; absent while it does not exist yet (then it has no route). */
  screen?: ScreenLoader
}

/** Every settings page the features declare, hub by hub, in tab order. */
export const SETTINGS_PAGES: readonly SettingsPage[] = FEATURES.settingsPages

export function settingsPage(path: string): SettingsPage | undefined {
  return SETTINGS_PAGES.find((page) => page.path === path)
}

export function hubPages(hub: SettingsHubId): SettingsPage[] {
  return SETTINGS_PAGES.filter((page) => page.hub === hub)
}

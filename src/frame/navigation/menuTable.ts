import type { Workspace } from '@/client/session'
import { FEATURES } from '@/frame/features'

export type MenuEntryType = 'group' | 'submenu' | 'tabs' | 'item' | 'separator'

/** One entry of the menu of both workspaces; items lead to a business screen. */
export interface MenuEntry {
  /** The workspace and the key joined by a dot, for example `tenant.accounts`. */
  id: string
  workspace: Workspace
  /** Id of the parent entry (same form); empty at the top level. */
  parentId: string
  type: MenuEntryType
  label: string
  /** Route path (items only). */
  path?: string
  /** The screen and its access policy (items only). */
  component?: string
  icon?: string
  sort: number
}

/** The menu rows every feature declares (`src/<folder>/feature.ts`), parents before children. */
export const MENU_ENTRIES: readonly MenuEntry[] = Object.freeze([...FEATURES.menu])

import type { SettingsHubId } from '@/router/settingsPages'
import { hubItemId } from './hubs'
import { itemCovers, navItems, type NavItem, type NavNode } from './tree'

/** Where the user is: the normalised path, and the hub when it is a settings page. */
export interface NavLocation {
  path: string
  hub?: SettingsHubId
}

/** The item shown as current: the hub item on a settings page, else the item covering the path. */
export function activeItem(tree: readonly NavNode[], at: NavLocation): NavItem | undefined {
  const items = navItems(tree)
  if (at.hub) return items.find((item) => item.id === hubItemId(at.hub!))
  return items.find((item) => itemCovers(item, at.path))
}

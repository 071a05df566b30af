import { SETTINGS_HUBS, hubPages, type SettingsHubId } from '@/router/settingsPages'
import { DEFAULT_ICON, HUB_ICONS } from './icons'
import type { NavItem } from './tree'

export const HUB_PREFIX = 'hub:'

export function hubItemId(hub: SettingsHubId): string {
  return `${HUB_PREFIX}${hub}`
}

/** One item per settings hub, leading to its first page the identity may visit. */
export function hubItems(visitable: (path: string) => boolean): NavItem[] {
  const items: NavItem[] = []
  SETTINGS_HUBS.forEach((hub, index) => {
    const first = hubPages(hub.id).find((page) => visitable(page.path))
    if (!first) return
    items.push({
      kind: 'item',
      id: hubItemId(hub.id),
      label: hub.title,
      icon: HUB_ICONS[hub.id] ?? DEFAULT_ICON,
      sort: index,
      path: first.path,
    })
  })
  return items
}

/** Icon names the sidebar can draw (see `NavIcon.vue`). */
export type NavIconName =
  | 'dot'
  | 'home'
  | 'box'
  | 'tasks'
  | 'price'
  | 'store'
  | 'eye'
  | 'chart'
  | 'building'
  | 'users'
  | 'grid'
  | 'log'
  | 'settings'
  | 'user'

export const DEFAULT_ICON: NavIconName = 'dot'

const ENTRY_ICONS: Readonly<Record<string, NavIconName>> = {
  'tenant.workbench': 'home',
  'tenant.accounts': 'box',
  'tenant.tasks': 'tasks',
  'tenant.auto-pricing': 'price',
  'tenant.channel-accounts': 'store',
  'tenant.selection': 'eye',
  'tenant.statistics-report': 'chart',
  'platform.tenants': 'building',
  'platform.platform-accounts': 'box',
  'platform.tenant-tasks': 'tasks',
  'platform.game-catalog': 'grid',
  'platform.platforms': 'store',
  'platform.ops-group': 'log',
}

/** The icon of a menu entry by its id, if it has one of its own. */
export function menuIcon(id: string): NavIconName | undefined {
  return ENTRY_ICONS[id]
}

export const HUB_ICONS: Readonly<Record<string, NavIconName>> = {
  organization: 'users',
  system: 'settings',
  personal: 'user',
}

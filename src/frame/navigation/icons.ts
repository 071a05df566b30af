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

export const HUB_ICONS: Readonly<Record<string, NavIconName>> = {
  organization: 'users',
  system: 'settings',
  personal: 'user',
}

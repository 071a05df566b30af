import type { RouteComponent } from 'vue-router'

/** Who may open a screen: the key needed in each workspace; none = not in that workspace. */
export interface AccessPolicy {
  tenant?: string
  platform?: string
}

type ScreenLoader = () => Promise<RouteComponent | { default: RouteComponent }>

export interface BusinessScreen {
  policy: AccessPolicy
  /** The screen; absent while it does not exist yet. */
  screen?: ScreenLoader
}

// Screens of later work stand in as a placeholder inside the frame until they exist.
const placeholder: ScreenLoader = () => import('@/frame/PagePlaceholderView.vue')

/** The business screens of the menu table, by component key. */
export const BUSINESS_SCREENS = {
  workbench: { policy: { tenant: 'dashboard.view' }, screen: placeholder },
  accounts: {
    policy: { tenant: 'account.view' },
    screen: () => import('@/inventory/list/AccountsView.vue'),
  },
  tasks: { policy: { tenant: 'account.view' }, screen: placeholder },
  'auto-pricing': { policy: { tenant: 'auto-pricing.view' }, screen: placeholder },
  'channel-accounts': { policy: { tenant: 'platforms.view' }, screen: placeholder },
  'selection-entries': { policy: { tenant: 'selection.view' }, screen: placeholder },
  'selection-stats': { policy: { tenant: 'selection.view' }, screen: placeholder },
  'statistics-report': { policy: { tenant: 'statistics.view' }, screen: placeholder },
  tenants: { policy: { platform: 'platform.tenants.view' }, screen: placeholder },
  'platform-accounts': { policy: { platform: 'platform.accounts.view' }, screen: placeholder },
  'tenant-tasks': { policy: { platform: 'platform.tasks.view' }, screen: placeholder },
  games: { policy: { platform: 'platform.attributes.view' }, screen: placeholder },
  'game-servers': { policy: { platform: 'platform.catalog.view' }, screen: placeholder },
  platforms: { policy: { platform: 'platform.channels.view' }, screen: placeholder },
  'operation-logs': { policy: { platform: 'platform.operation-logs.view' }, screen: placeholder },
  'slow-sql': { policy: { platform: 'platform.slow-sql.view' }, screen: placeholder },
  'slow-requests': { policy: { platform: 'platform.slow-requests.view' }, screen: placeholder },
  'platform-risk': { policy: { platform: 'platform.operation-logs.view' }, screen: placeholder },
  'platform-push': { policy: { platform: 'platform.operation-logs.view' }, screen: placeholder },
  'task-steps': { policy: { platform: 'platform.operation-logs.view' }, screen: placeholder },
  'inventory-sync': { policy: { platform: 'platform.operation-logs.view' }, screen: placeholder },
  'store-sessions': { policy: { platform: 'platform.operation-logs.view' }, screen: placeholder },
} satisfies Record<string, BusinessScreen>

export type ComponentKey = keyof typeof BUSINESS_SCREENS

export function businessScreen(key: string | undefined): BusinessScreen | undefined {
  if (key === undefined || !Object.hasOwn(BUSINESS_SCREENS, key)) return undefined
  return (BUSINESS_SCREENS as Record<string, BusinessScreen>)[key]
}

/** Screens outside the menu table that are not ready yet. */
export const PLACEHOLDER_SCREEN = placeholder

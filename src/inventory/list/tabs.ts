import type { PermissionKey } from '@/client/session'
import { INVENTORY_STATUSES } from '@/inventory/accounts/types'

export type InventoryTab = 'recovery' | 'manage' | 'sales' | 'after-sale'

export interface TabDefinition {
  key: InventoryTab
  label: string
  /** The permission that shows the tab; none for `manage`. */
  permission?: PermissionKey
  /** The statuses its status row offers; empty for the order panels. */
  statuses: readonly string[]
  defaultSort?: string
}

export const MANAGE_STATUSES: readonly string[] = ['待上架', '已上架']

export const INVENTORY_TABS: readonly TabDefinition[] = [
  {
    key: 'recovery',
    label: '回收管理',
    permission: 'account.recovery-view',
    statuses: INVENTORY_STATUSES,
    defaultSort: 'acquiredAt',
  },
  { key: 'manage', label: '库存管理', statuses: MANAGE_STATUSES, defaultSort: 'createdAt' },
  { key: 'sales', label: '销售管理', permission: 'account.sales-view', statuses: [] },
  { key: 'after-sale', label: '售后管理', permission: 'account.after-sale-view', statuses: [] },
]

/** Tabs whose panels exist in this build; the order panels join when they are written. */
export const AVAILABLE_TABS: ReadonlySet<InventoryTab> = new Set(['recovery', 'manage'])

export const DEFAULT_TAB: InventoryTab = 'manage'

export function tabDefinition(key: string): TabDefinition {
  return INVENTORY_TABS.find((tab) => tab.key === key) ?? INVENTORY_TABS[1]
}

export function isInventoryTab(key: unknown): key is InventoryTab {
  return INVENTORY_TABS.some((tab) => tab.key === key)
}

/** The tabs a user sees, in display order. */
export function permittedTabs(
  can: (key: PermissionKey) => boolean,
  available: ReadonlySet<InventoryTab> = AVAILABLE_TABS,
): TabDefinition[] {
  return INVENTORY_TABS.filter(
    (tab) => available.has(tab.key) && (!tab.permission || can(tab.permission)),
  )
}

/** A chosen tab the user may not see becomes `manage`, else the first permitted tab. */
export function resolveTab(wanted: string, permitted: readonly TabDefinition[]): InventoryTab {
  if (permitted.some((tab) => tab.key === wanted)) return wanted as InventoryTab
  if (permitted.some((tab) => tab.key === DEFAULT_TAB)) return DEFAULT_TAB
  return permitted[0]?.key ?? DEFAULT_TAB
}

/** The inventory tabs show the filter rows and the table; the others their order panels. */
export function isInventoryListTab(tab: string): boolean {
  return tabDefinition(tab).statuses.length > 0
}

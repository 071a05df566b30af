import { workspaceOf, type Identity } from './identity'

/** Permission keys of the tenant workspace. */
export const TENANT_PERMISSIONS = [
  'dashboard.view',
  'statistics.view',
  'account.view',
  'account.create',
  'account.edit',
  'account.batch',
  'account.screenshots',
  'account.credentials',
  'account.cost',
  'account.export',
  'account.import',
  'account.organize',
  'account.mark-problem',
  'account.restore',
  'account.void',
  'account.void-restore',
  'account.listing-create',
  'account.listing-review',
  'account.listing-withdraw',
  'account.sell',
  'account.sales-view',
  'account.sales-update',
  'account.sales-settle',
  'account.sales-revoke',
  'account.recovery-view',
  'account.recovery-complete',
  'account.recovery-return',
  'account.recovery-settle',
  'account.after-sale-view',
  'account.after-sale-create',
  'account.after-sale-handle',
  'account.after-sale-cancel',
  'platforms.view',
  'platforms.manage',
  'platforms.sync',
  'auto-pricing.view',
  'auto-pricing.manage',
  'selection.view',
  'selection.manage',
  'company.view',
  'company.manage',
  'departments.view',
  'departments.manage',
  'dictionary-items.view',
  'dictionary-items.manage',
  'users.manage',
  'roles.manage',
  'games.view',
  'game-servers.view',
  'attributes.view',
] as const

/** Catalogue changes: asked for by the catalogue screens, never granted in a tenant workspace. */
export const CATALOG_CHANGE_PERMISSIONS = ['games.manage', 'game-servers.manage'] as const

/** Permission keys of the platform workspace. */
export const PLATFORM_PERMISSIONS = [
  'platform.tenants.view',
  'platform.tenants.manage',
  'platform.tenants.delete',
  'platform.tenant.enter',
  'platform.accounts.view',
  'platform.accounts.manage',
  'platform.tasks.view',
  'platform.tasks.manage',
  'platform.agent',
  'platform.catalog.view',
  'platform.catalog.manage',
  'platform.attributes.view',
  'platform.attributes.manage',
  'platform.channels.view',
  'platform.channels.manage',
  'platform.users.view',
  'platform.users.manage',
  'platform.users.reset-password',
  'platform.roles.view',
  'platform.roles.manage',
  'platform.settings.view',
  'platform.settings.manage',
  'platform.api-keys.view',
  'platform.api-keys.manage',
  'platform.operation-logs.view',
  'platform.slow-sql.view',
  'platform.slow-sql.manage',
  'platform.slow-requests.view',
  'platform.slow-requests.manage',
] as const

export type TenantPermission = (typeof TENANT_PERMISSIONS)[number]
export type PlatformPermission = (typeof PLATFORM_PERMISSIONS)[number]
export type CatalogChangePermission = (typeof CATALOG_CHANGE_PERMISSIONS)[number]
export type PermissionKey = TenantPermission | PlatformPermission | CatalogChangePermission

/** Built-in tenant roles: a user without an explicit permission list gets these keys. */
export const BUILTIN_ROLE_PERMISSIONS: Readonly<Record<string, readonly TenantPermission[]>> = {
  recovery: ['account.create', 'account.edit', 'account.batch', 'account.screenshots'],
  sales: ['account.listing-create', 'account.listing-review', 'account.listing-withdraw'],
  warehouse: ['account.mark-problem', 'account.restore', 'account.void'],
  credentials: ['account.credentials'],
}

const CATALOG_VIEW_FOLLOWING_INVENTORY = new Set([
  'games.view',
  'game-servers.view',
  'attributes.view',
])
const CATALOG_RESOURCES = new Set([
  'games',
  'game-servers',
  'platforms',
  'attributes',
  'attribute-groups',
  'attribute-options',
])
const ATTRIBUTE_PREFIXES = ['attributes.', 'attribute-groups.', 'attribute-options.']

function isAttributeKey(key: string): boolean {
  return ATTRIBUTE_PREFIXES.some((prefix) => key.startsWith(prefix))
}

function changesCatalog(key: string): boolean {
  return (
    key === 'games.manage' ||
    key === 'game-servers.manage' ||
    key === 'platform.catalog.manage' ||
    key === 'platform.attributes.manage' ||
    (isAttributeKey(key) && !key.endsWith('.view'))
  )
}

function superAdminHolds(key: string): boolean {
  if (key === 'games.manage' || key === 'game-servers.manage') return true
  if (key === 'users.manage' || key === 'roles.manage') return true
  if (key.startsWith('platform.')) return true
  const resource = key.split('.')[0]!
  return CATALOG_RESOURCES.has(resource) && (key.endsWith('.view') || isAttributeKey(key))
}

function platformCan(identity: Identity, key: string): boolean {
  if (identity.catalogLocked === true && changesCatalog(key)) return false
  if (identity.isSuperAdmin === true) return superAdminHolds(key)
  const held = new Set(identity.permissions ?? [])
  if (key.startsWith('platform.')) return held.has(key)
  if (key === 'games.manage' || key === 'game-servers.manage') {
    return held.has('platform.catalog.manage')
  }
  if (isAttributeKey(key)) {
    return held.has(
      key.endsWith('.view') ? 'platform.attributes.view' : 'platform.attributes.manage',
    )
  }
  if (key === 'games.view' || key === 'game-servers.view') {
    return held.has('platform.catalog.view') || held.has('platform.attributes.view')
  }
  if (key === 'platforms.view') return held.has('platform.catalog.view')
  return false
}

function tenantHolds(identity: Identity, key: string): boolean {
  if (identity.permissions !== undefined) return identity.permissions.includes(key)
  if (identity.isAdmin) return true
  if (identity.roles.includes(key)) return true
  if ((key === 'account.view' || key === 'dashboard.view') && identity.username !== '') return true
  return identity.roles.some((role) =>
    BUILTIN_ROLE_PERMISSIONS[role]?.includes(key as TenantPermission),
  )
}

/** Whether the identity holds the permission key in its current workspace. */
export function can(identity: Identity, key: string): boolean {
  if (workspaceOf(identity) === 'platform') return platformCan(identity, key)
  if (key === 'games.manage' || key === 'game-servers.manage') return false
  if (CATALOG_VIEW_FOLLOWING_INVENTORY.has(key) && can(identity, 'account.view')) return true
  return tenantHolds(identity, key)
}

/** A record that remembers who created it. */
export interface OwnedRecord {
  createdBy?: unknown
}

/**
 * Whether the identity may change the record: it holds the key and is an
 * administrator or the record's creator. A record of nobody known is nobody's.
 */
export function canEdit(identity: Identity, record: OwnedRecord, key = 'account.edit'): boolean {
  if (!can(identity, key)) return false
  if (identity.isAdmin) return true
  return !!identity.actorId && record.createdBy === identity.actorId
}

/** The role shown next to the user's name in the header and menus. */
export function roleLabel(identity: Identity): string {
  if (identity.isSuperAdmin === true) return '超级管理员'
  if (identity.roleNames && identity.roleNames.length > 0) return identity.roleNames.join('、')
  if (workspaceOf(identity) === 'platform') return '用户'
  return identity.isAdmin ? '管理员' : '普通用户'
}

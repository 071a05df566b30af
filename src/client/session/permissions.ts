import { workspaceOf, type Identity } from './identity'
import { PERMISSION_CATALOG } from './permissionCatalog'

// The keys and the rules that grant them come from permissions/catalog.json, which the service
// is generated from too; permissions/cases.json is a table of identities and keys that the
// tests of both evaluate.
const CATALOG = PERMISSION_CATALOG

type GroupKeys<Groups> = Groups extends readonly { readonly keys: readonly (infer Key)[] }[]
  ? Key
  : never

export type TenantPermission = GroupKeys<typeof CATALOG.tenantKeys>
export type PlatformPermission = GroupKeys<typeof CATALOG.platformKeys>
export type CatalogChangePermission = (typeof CATALOG.catalogue.changeKeys)[number]
type CatalogResource = (typeof CATALOG.catalogue.resources)[number]
/** A key of the catalogue: listed there, or a catalogue resource's key with any action. */
export type PermissionKey =
  | TenantPermission
  | PlatformPermission
  | CatalogChangePermission
  | (typeof CATALOG.catalogue.platformWorkspaceKeys)[number]
  | `${CatalogResource}.${string}`
/** A reference list whose reading right the catalogue gives. */
export type ReferenceList = keyof typeof CATALOG.referenceLists

function groupKeys<Key extends string>(
  groups: readonly { readonly keys: readonly Key[] }[],
): Key[] {
  return groups.flatMap((group) => [...group.keys])
}

/** Permission keys of the tenant workspace. */
export const TENANT_PERMISSIONS: readonly TenantPermission[] = groupKeys(CATALOG.tenantKeys)
/** Catalogue changes: asked for by the catalogue screens, never granted in a tenant workspace. */
export const CATALOG_CHANGE_PERMISSIONS: readonly CatalogChangePermission[] =
  CATALOG.catalogue.changeKeys
/** Permission keys of the platform workspace. */
export const PLATFORM_PERMISSIONS: readonly PlatformPermission[] = groupKeys(CATALOG.platformKeys)

/** Built-in tenant roles: a user without an explicit permission list gets these keys. */
export const BUILTIN_ROLE_PERMISSIONS: Readonly<Record<string, readonly string[]>> =
  CATALOG.tenant.builtInRoles

const has = (keys: readonly string[], key: string): boolean => keys.includes(key)
const startsWithAny = (key: string, prefixes: readonly string[]): boolean =>
  prefixes.some((prefix) => key.startsWith(prefix))
const isAttributeKey = (key: string): boolean =>
  startsWithAny(key, CATALOG.catalogue.attributePrefixes)
const isView = (key: string): boolean => key.endsWith('.view')

function changesCatalog(key: string): boolean {
  return has(CATALOG.catalogue.lockRefuses, key) || (isAttributeKey(key) && !isView(key))
}

function superAdminHolds(key: string): boolean {
  const rule = CATALOG.platform.superAdministrator
  if (has(rule.keys, key) || startsWithAny(key, rule.prefixes)) return true
  const resource = key.split('.')[0]
  return has(CATALOG.catalogue.resources, resource) && (isView(key) || isAttributeKey(key))
}

function platformCan(identity: Identity, key: string): boolean {
  if (identity.catalogLocked === true && changesCatalog(key)) return false
  if (identity.isSuperAdmin === true) return superAdminHolds(key)
  const held = identity.permissions ?? []
  if (startsWithAny(key, CATALOG.platform.ownKeyPrefixes)) return has(held, key)
  const grant = CATALOG.platform.grants.find((rule) => has(rule.keys, key))
  if (grant) return grant.anyOf.some((source) => has(held, source))
  if (isAttributeKey(key)) {
    return has(
      held,
      isView(key) ? CATALOG.platform.attributeViews : CATALOG.platform.attributeChanges,
    )
  }
  return false
}

function tenantHolds(identity: Identity, key: string): boolean {
  if (identity.permissions !== undefined) return has(identity.permissions, key)
  if (identity.isAdmin) return true
  if (has(identity.roles, key)) return true
  if (identity.username !== '' && has(CATALOG.tenant.everyNamedUser, key)) return true
  return identity.roles.some((role) => has(BUILTIN_ROLE_PERMISSIONS[role] ?? [], key))
}

function tenantCan(identity: Identity, key: string): boolean {
  if (has(CATALOG.tenant.refused, key)) return false
  if (
    has(CATALOG.tenant.followInventoryView, key) &&
    tenantHolds(identity, CATALOG.tenant.inventoryView)
  ) {
    return true
  }
  return tenantHolds(identity, key)
}

function canText(identity: Identity, key: string): boolean {
  return workspaceOf(identity) === 'platform'
    ? platformCan(identity, key)
    : tenantCan(identity, key)
}

/** Whether the identity holds the permission key in its current workspace. */
export function can(identity: Identity, key: PermissionKey): boolean {
  return canText(identity, key)
}

/** Whether the identity may read a reference list (`games`, `employees`…). */
export function mayReadList(identity: Identity, list: ReferenceList): boolean {
  return CATALOG.referenceLists[list].some((key) => canText(identity, key))
}

/** A record that remembers who created it. */
export interface OwnedRecord {
  createdBy?: unknown
}

/**
 * Whether the identity may change the record: it holds the key and is an
 * administrator or the record's creator. A record of nobody known is nobody's.
 */
export function canEdit(
  identity: Identity,
  record: OwnedRecord,
  key: PermissionKey = 'account.edit',
): boolean {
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

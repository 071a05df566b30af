import type { Identity } from '@/client/session'
import { withPermissionDependencies } from '@/ui/permissionMatrix'
import type { TenantRoleRecord } from '@/organization/api/rolePermissions'

export const ADMIN_ROLE_ID = 'tenant_admin'

/** The built-in administrator: not stored among the tenant's roles, always listed first. */
export const ADMIN_ROLE: Readonly<TenantRoleRecord> = {
  id: ADMIN_ROLE_ID,
  name: '管理员',
  description: '功能范围由超级管理员配置，普通用户角色不能超出本租户权限',
  enabled: true,
}

export const ROLE_NAME_MAX = 40
export const ROLE_DESCRIPTION_MAX = 200
export const ROLE_NAME_REQUIRED = '请填写角色名称'

export function roleNameError(name: string): string | undefined {
  return name.trim() ? undefined : ROLE_NAME_REQUIRED
}

export function deleteRoleText(name: string): string {
  return `确认删除角色「${name}」？已被用户引用的角色需先移除分配`
}

/**
 * The ids of all tenant roles after the role swaps places with its neighbour (`step` -1 up,
 * +1 down); null when it cannot move that way.
 */
export function movedOrder(
  roles: readonly TenantRoleRecord[],
  roleId: string,
  step: -1 | 1,
): string[] | null {
  const ids = roles.map((role) => role.id)
  const from = ids.indexOf(roleId)
  const to = from + step
  if (from < 0 || to < 0 || to >= ids.length) return null
  ;[ids[from], ids[to]] = [ids[to], ids[from]]
  return ids
}

/** The keys shown for a role: those the catalogue lists. */
export function shownKeys(keys: readonly string[], catalog: ReadonlySet<string>): string[] {
  return [...new Set(keys.filter((key) => catalog.has(key)))]
}

/** What the administrator may do: the tenant's permission set, else the identity's own. */
export function adminKeys(identity: Identity): string[] {
  return identity.tenantPermissions ?? identity.permissions ?? []
}

/**
 * A role's entry after a change of the matrix: the new set with the keys the catalogue does
 * not show kept untouched, then the dependency between permissions applied.
 */
export function changedEntry(
  stored: readonly string[],
  next: readonly string[],
  ticked: boolean,
  catalog: ReadonlySet<string>,
): string[] {
  const hidden = stored.filter((key) => !catalog.has(key))
  return withPermissionDependencies([...new Set([...next, ...hidden])], ticked)
}

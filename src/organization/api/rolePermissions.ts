import { http } from '@/client/http'
import type { CatalogSection } from '@/ui/permissionMatrix'

/** A role of the tenant with its description and enabled flag. */
export interface TenantRoleRecord {
  id: string
  name: string
  description: string
  enabled: boolean
}

/** Role id → the permission keys the role grants. */
export type RolePolicies = Record<string, string[]>

/** The tenant's roles (stored order), the permission catalogue and each role's keys. */
export interface RolePermissionsDocument {
  roles: TenantRoleRecord[]
  catalog: CatalogSection[]
  policies: RolePolicies
}

export interface TenantRoleFields {
  name: string
  description: string
}

const BASE = '/role-permissions'

function rolePath(roleId: string): string {
  return `${BASE}/roles/${encodeURIComponent(roleId)}`
}

export async function fetchRolePermissions(): Promise<RolePermissionsDocument> {
  const answer = await http.get<Partial<RolePermissionsDocument> | null>(BASE)
  return {
    roles: answer?.roles ?? [],
    catalog: answer?.catalog ?? [],
    policies: answer?.policies ?? {},
  }
}

/** Stores the whole map, every role's entry; the answer is the map as stored. */
export async function saveRolePolicies(policies: RolePolicies): Promise<RolePolicies> {
  const answer = await http.put<{ policies?: RolePolicies } | null>(BASE, { policies })
  return answer?.policies ?? {}
}

export function createTenantRole(fields: TenantRoleFields): Promise<TenantRoleRecord> {
  return http.post<TenantRoleRecord>(`${BASE}/roles`, fields)
}

export function updateTenantRole(
  roleId: string,
  change: TenantRoleFields | { enabled: boolean },
): Promise<TenantRoleRecord> {
  return http.patch<TenantRoleRecord>(rolePath(roleId), change)
}

export async function deleteTenantRole(roleId: string): Promise<void> {
  await http.delete(rolePath(roleId))
}

/** Stores the order of all roles; the answer lists them in the new order. */
export async function saveTenantRoleOrder(order: string[]): Promise<TenantRoleRecord[]> {
  const answer = await http.put<{ roles?: TenantRoleRecord[] } | null>(`${BASE}/order`, { order })
  return answer?.roles ?? []
}

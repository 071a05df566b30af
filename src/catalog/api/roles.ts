import { http } from '@/client/http'

/** A role of the tenant, offered to its employees. */
export interface TenantRole {
  id: string
  name: string
  enabled?: boolean
}

interface RolePermissions {
  roles?: TenantRole[]
}

/** The tenant's own roles in their stored order (read with their permission document). */
export async function listTenantRoles(): Promise<TenantRole[]> {
  const answer = await http.get<RolePermissions>('/role-permissions')
  return answer?.roles ?? []
}

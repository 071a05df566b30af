export type Workspace = 'platform' | 'tenant'

export interface CompanyProfile {
  name: string
  shortName: string
  logo: string
  contact: string
  phone: string
  address: string
  intro: string
}

/** The signed-in identity as the service reports it (GET /auth/me). */
export interface Identity {
  username: string
  isAdmin: boolean
  roles: string[]
  roleNames?: string[]
  permissions?: string[]
  tenantPermissions?: string[]
  workspace?: Workspace
  canSwitchWorkspace?: boolean
  hasWorkspaceChoice?: boolean
  mustChangeCredentials?: boolean
  isSuperAdmin?: boolean
  catalogLocked?: unknown
  displayName?: string
  avatar?: string
  tenantId?: string
  tenantName?: string
  tenantCode?: string
  userId?: string
  userRole?: string
  actorId?: string
  company?: CompanyProfile
}

/** The platform workspace when named so, or for a super administrator that names none. */
export function workspaceOf(identity: Pick<Identity, 'workspace' | 'isSuperAdmin'>): Workspace {
  if (identity.workspace === 'platform') return 'platform'
  if (identity.workspace === undefined && identity.isSuperAdmin === true) return 'platform'
  return 'tenant'
}

/** Nobody signed in: before sign-in and after a reset. */
export function emptyIdentity(): Identity {
  return { username: '', isAdmin: false, roles: [] }
}

/** What makes two identities the same person in the same workspace. */
export function identityKey(identity: Identity | null): string {
  if (!identity) return ''
  return JSON.stringify([
    identity.username,
    identity.actorId ?? '',
    identity.tenantId ?? '',
    identity.workspace ?? '',
  ])
}

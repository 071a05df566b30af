import type { CompanyProfile, Identity } from './identity'

const BOOLEAN_MEMBERS = [
  'hasWorkspaceChoice',
  'canSwitchWorkspace',
  'mustChangeCredentials',
  'isSuperAdmin',
] as const
const TEXT_MEMBERS = [
  'displayName',
  'avatar',
  'tenantId',
  'tenantName',
  'tenantCode',
  'userId',
  'userRole',
  'actorId',
] as const
const TEXT_LIST_MEMBERS = ['roleNames', 'permissions', 'tenantPermissions'] as const
const COMPANY_MEMBERS = [
  'name',
  'shortName',
  'logo',
  'contact',
  'phone',
  'address',
  'intro',
] as const

type Source = Record<string, unknown>

function isObject(value: unknown): value is Source {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

function isTextList(value: unknown): value is string[] {
  return Array.isArray(value) && value.every((item) => typeof item === 'string')
}

function company(value: unknown): CompanyProfile | null {
  if (!isObject(value)) return null
  if (!COMPANY_MEMBERS.every((name) => typeof value[name] === 'string')) return null
  return Object.fromEntries(
    COMPANY_MEMBERS.map((name) => [name, value[name]]),
  ) as unknown as CompanyProfile
}

/**
 * Reads the identity answer of GET /auth/me, or null when it is malformed. Optional
 * members must be absent or of their type (null counts as present); only `roles`
 * may be null, meaning none.
 */
export function parseIdentity(answer: unknown): Identity | null {
  if (!isObject(answer)) return null
  const roles = answer.roles === null ? [] : answer.roles
  if (typeof answer.username !== 'string' || typeof answer.isAdmin !== 'boolean') return null
  if (!isTextList(roles)) return null

  const identity: Identity = {
    username: answer.username,
    isAdmin: answer.isAdmin,
    roles: [...roles],
  }
  for (const name of TEXT_LIST_MEMBERS) {
    if (!(name in answer)) continue
    const value = answer[name]
    if (!isTextList(value)) return null
    identity[name] = [...value]
  }
  if ('workspace' in answer) {
    if (answer.workspace !== 'platform' && answer.workspace !== 'tenant') return null
    identity.workspace = answer.workspace
  }
  for (const name of BOOLEAN_MEMBERS) {
    if (!(name in answer)) continue
    const value = answer[name]
    if (typeof value !== 'boolean') return null
    identity[name] = value
  }
  for (const name of TEXT_MEMBERS) {
    if (!(name in answer)) continue
    const value = answer[name]
    if (typeof value !== 'string') return null
    identity[name] = value
  }
  if ('company' in answer) {
    const parsed = company(answer.company)
    if (!parsed) return null
    identity.company = parsed
  }
  if ('catalogLocked' in answer) identity.catalogLocked = answer.catalogLocked
  return identity
}

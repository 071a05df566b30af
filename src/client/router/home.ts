import { workspaceOf, type Identity } from '@/client/session'

/** The first screen of an identity's workspace. */
export function homePath(identity: Identity | null): string {
  if (!identity) return '/no-access'
  return workspaceOf(identity) === 'platform' ? '/tenants' : '/workbench'
}

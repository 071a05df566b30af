import { describe, expect, it } from 'vitest'
import type { Identity } from './identity'
import sharedTable from '../../../permissions/cases.json'
import {
  BUILTIN_ROLE_PERMISSIONS,
  can,
  canEdit,
  mayReadList,
  PLATFORM_PERMISSIONS,
  roleLabel,
  TENANT_PERMISSIONS,
  type PermissionKey,
  type ReferenceList,
} from './permissions'

const salesUser: Identity = {
  username: 'li',
  isAdmin: false,
  roles: ['sales'],
  workspace: 'tenant',
}
const tenantAdmin: Identity = { username: 'boss', isAdmin: true, roles: [], workspace: 'tenant' }
const catalogViewer: Identity = {
  username: 'op',
  isAdmin: false,
  roles: [],
  workspace: 'platform',
  permissions: ['platform.catalog.view'],
}
const superAdmin: Identity = { username: 'root', isAdmin: false, roles: [], isSuperAdmin: true }

// The same table of identities and keys that the service's permission test evaluates.
type SharedTable = {
  identities: Record<string, Identity>
  cases: [string, string, boolean][]
  referenceLists: [string, ReferenceList, boolean][]
}
const table = sharedTable as unknown as SharedTable

describe('permission test over the shared table of cases', () => {
  it('has cases', () => {
    expect(table.cases.length).toBeGreaterThan(20)
  })
  it.each(table.cases)('%s: %s → %s', (name, key, granted) => {
    const identity = table.identities[name]
    expect(identity, name).toBeDefined()
    expect(can(identity, key as PermissionKey)).toBe(granted)
  })
  it.each(table.referenceLists)('%s reads %s → %s', (name, list, granted) => {
    expect(mayReadList(table.identities[name], list)).toBe(granted)
  })
})

describe('permission keys', () => {
  it('lists every key once, and the built-in roles only hold listed keys', () => {
    const all = [...TENANT_PERMISSIONS, ...PLATFORM_PERMISSIONS]
    expect(new Set(all).size).toBe(all.length)
    for (const keys of Object.values(BUILTIN_ROLE_PERMISSIONS)) {
      for (const key of keys) expect(all).toContain(key)
    }
  })
  it('refuses a key missing from the catalogue at type-check time', () => {
    const identity = table.identities['seller']
    // @ts-expect-error: not a key of the catalogue
    expect(can(identity, 'account.viewx')).toBe(false)
    expect(can(identity, 'attribute-groups.update')).toBe(false)
  })
})

describe('canEdit', () => {
  const editor: Identity = { ...salesUser, roles: ['recovery'], actorId: 'actor-1' }
  it.each<[string, Identity, unknown, boolean]>([
    ['own record', editor, 'actor-1', true],
    ["another actor's record", editor, 'actor-2', false],
    ['record and identity without actor', { ...editor, actorId: undefined }, undefined, false],
    ['administrator, any record', { ...tenantAdmin, actorId: 'boss' }, 'actor-2', true],
    ['without account.edit', { ...salesUser, actorId: 'actor-1' }, 'actor-1', false],
  ])('%s', (_, identity, createdBy, allowed) => {
    expect(canEdit(identity, { createdBy })).toBe(allowed)
  })
})

describe('role label', () => {
  it.each<[Identity, string]>([
    [{ ...superAdmin, roleNames: ['运营'] }, '超级管理员'],
    [{ ...salesUser, roleNames: ['销售', '仓管'] }, '销售、仓管'],
    [{ ...catalogViewer, roleNames: [] }, '用户'],
    [tenantAdmin, '管理员'],
    [salesUser, '普通用户'],
  ])('%o → %s', (identity, label) => {
    expect(roleLabel(identity)).toBe(label)
  })
})

import { describe, expect, it } from 'vitest'
import type { Identity } from './identity'
import { can, canEdit, roleLabel } from './permissions'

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
const lockedSuperAdmin: Identity = { ...superAdmin, workspace: 'platform', catalogLocked: true }

describe('permission test', () => {
  it.each<[string, Identity, string, boolean]>([
    ['role-only seller sees the workbench', salesUser, 'dashboard.view', true],
    ['role-only seller sees the inventory', salesUser, 'account.view', true],
    ['role-only seller creates listings', salesUser, 'account.listing-create', true],
    ['role-only seller may not void', salesUser, 'account.void', false],
    ['role-only seller reads the catalogue through the inventory', salesUser, 'games.view', true],
    [
      'an empty permission list grants nothing',
      { ...salesUser, permissions: [] },
      'account.view',
      false,
    ],
    [
      'a listed key is granted',
      { ...salesUser, permissions: ['account.void'] },
      'account.void',
      true,
    ],
    [
      'a role named like a key grants it',
      { ...salesUser, roles: ['account.cost'] },
      'account.cost',
      true,
    ],
    [
      'nobody signed in sees nothing',
      { ...salesUser, username: '', roles: [] },
      'account.view',
      false,
    ],
    ['a tenant administrator holds tenant keys', tenantAdmin, 'users.manage', true],
    ['a tenant administrator may not change games', tenantAdmin, 'games.manage', false],
    [
      'even when listed',
      { ...tenantAdmin, permissions: ['game-servers.manage'] },
      'game-servers.manage',
      false,
    ],
    ['platform: catalogue viewer sees games', catalogViewer, 'games.view', true],
    ['platform: catalogue viewer sees servers', catalogViewer, 'game-servers.view', true],
    ['platform: catalogue viewer sees platforms', catalogViewer, 'platforms.view', true],
    ['platform: catalogue viewer not attributes', catalogViewer, 'attributes.view', false],
    ['platform: held platform key', catalogViewer, 'platform.catalog.view', true],
    ['platform: no tenant keys', catalogViewer, 'account.view', false],
    [
      'platform: attribute manager changes groups',
      { ...catalogViewer, permissions: ['platform.attributes.manage'] },
      'attribute-groups.update',
      true,
    ],
    [
      'platform: catalogue manager changes games',
      { ...catalogViewer, permissions: ['platform.catalog.manage'] },
      'games.manage',
      true,
    ],
    [
      'super admin without workspace is on the platform',
      superAdmin,
      'platform.tenants.delete',
      true,
    ],
    ['super admin changes games', superAdmin, 'games.manage', true],
    ['super admin has no tenant inventory', superAdmin, 'account.view', false],
    ['super admin manages platform users', superAdmin, 'users.manage', true],
    [
      'locked catalogue: no attribute management',
      lockedSuperAdmin,
      'platform.attributes.manage',
      false,
    ],
    ['locked catalogue: attributes still visible', lockedSuperAdmin, 'attributes.view', true],
    [
      'locked catalogue: no attribute option changes',
      lockedSuperAdmin,
      'attribute-options.delete',
      false,
    ],
    [
      'locked only when exactly true',
      { ...superAdmin, catalogLocked: 'true' },
      'games.manage',
      true,
    ],
    [
      'a super admin working in a tenant follows the tenant rules',
      { ...superAdmin, workspace: 'tenant', isAdmin: true },
      'games.manage',
      false,
    ],
  ])('%s', (_, identity, key, granted) => {
    expect(can(identity, key)).toBe(granted)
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

import { beforeEach, describe, expect, it } from 'vitest'
import {
  columnStorageKey,
  filterStorageKey,
  readHiddenColumns,
  readStoredFilters,
  writeStoredFilters,
} from './storage'

const user = {
  username: 'zhang',
  userId: 'u1',
  actorId: 'act1',
  tenantId: 't9',
  workspace: 'tenant' as const,
}

describe('per-user storage', () => {
  beforeEach(() => localStorage.clear())

  it.each([
    [user, 'manage', 'account-filters:tenant:t9:u1'],
    [user, 'recovery', 'account-filters:tenant:t9:u1:recovery'],
    [{ username: 'li', actorId: 'a2' }, 'manage', 'account-filters:tenant::a2'],
    [{ username: 'li' }, 'sales', 'account-filters:tenant::li:sales'],
  ])('filter key %#', (who, tab, key) => {
    expect(filterStorageKey(who, tab)).toBe(key)
  })

  it.each([
    [user, 'manage', 'inventory-columns-v4-hidden:act1:manage-v3'],
    [user, 'recovery', 'inventory-columns-v4-hidden:act1:recovery-orders'],
    [{ username: 'li' }, 'after-sale', 'inventory-columns-v4-hidden:li:after-sale'],
  ])('column key %#', (who, tab, key) => {
    expect(columnStorageKey(who, tab)).toBe(key)
  })

  it('reads corrupt or foreign JSON as empty', () => {
    localStorage.setItem(filterStorageKey(user, 'manage'), '{broken')
    localStorage.setItem(columnStorageKey(user, 'manage'), '{"a":1}')
    localStorage.setItem(columnStorageKey(user, 'recovery'), '["cover", 3, "notes"]')
    expect(readStoredFilters(user, 'manage')).toEqual({})
    expect(readHiddenColumns(user, 'manage')).toEqual([])
    expect(readHiddenColumns(user, 'recovery')).toEqual(['cover', 'notes'])
  })

  it('keeps each tab its own filters', () => {
    writeStoredFilters(user, 'manage', { q: 'a' })
    writeStoredFilters(user, 'recovery', { q: 'b' })
    expect(readStoredFilters(user, 'manage')).toEqual({ q: 'a' })
    expect(readStoredFilters(user, 'recovery')).toEqual({ q: 'b' })
  })
})

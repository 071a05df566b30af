import type { Identity } from '@/client/session'
import { flatFilters, type FlatFilters } from './filterValues'

type Who = Pick<Identity, 'workspace' | 'tenantId' | 'userId' | 'actorId' | 'username'>

export function filterStorageKey(identity: Who, tab: string): string {
  const user = identity.userId || identity.actorId || identity.username || ''
  const base = `account-filters:${identity.workspace || 'tenant'}:${identity.tenantId ?? ''}:${user}`
  return tab === 'manage' ? base : `${base}:${tab}`
}

const COLUMN_SUFFIX: Record<string, string> = { manage: 'manage-v3', recovery: 'recovery-orders' }

export function columnStorageKey(identity: Who, tab: string): string {
  const user = identity.actorId || identity.username || ''
  return `inventory-columns-v4-hidden:${user}:${COLUMN_SUFFIX[tab] ?? tab}`
}

function readJson(key: string): unknown {
  try {
    const text = localStorage.getItem(key)
    return text === null ? null : JSON.parse(text)
  } catch {
    return null
  }
}

function writeJson(key: string, value: unknown): void {
  try {
    localStorage.setItem(key, JSON.stringify(value))
  } catch {
    // A full or blocked storage only loses the preference.
  }
}

export function readStoredFilters(identity: Who, tab: string): FlatFilters {
  return flatFilters(readJson(filterStorageKey(identity, tab)))
}

export function writeStoredFilters(identity: Who, tab: string, filters: FlatFilters): void {
  writeJson(filterStorageKey(identity, tab), filters)
}

export function readHiddenColumns(identity: Who, tab: string): string[] {
  const value = readJson(columnStorageKey(identity, tab))
  return Array.isArray(value) ? value.filter((key): key is string => typeof key === 'string') : []
}

export function writeHiddenColumns(identity: Who, tab: string, hidden: readonly string[]): void {
  writeJson(columnStorageKey(identity, tab), [...hidden])
}

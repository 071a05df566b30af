import { defineStore } from 'pinia'
import { reactive } from 'vue'
import { showErrorToast } from '@/client/http'
import { fetchIdentity, mayReadList, useIdentityStore, type Identity } from '@/client/session'
import type { FilterOption } from '../filter/types'
import { EMPTY_TEXT } from '../tableText'
import { listLookup, LOOKUP_KINDS, type LookupEntry, type LookupKind } from './lookupApi'

/** Whether the identity may read a kind of reference list (the rule is the service's own). */
export function mayLoad(identity: Identity, kind: LookupKind): boolean {
  return mayReadList(identity, kind)
}

export function entryName(entry: LookupEntry): string | undefined {
  return entry.displayName || entry.name || entry.label || undefined
}

/** The tenant's reference lists, behind filter options and name look-ups. */
export const useLookupLists = defineStore('lookupLists', () => {
  const data = reactive(
    Object.fromEntries(LOOKUP_KINDS.map((kind) => [kind, [] as LookupEntry[]])) as Record<
      LookupKind,
      LookupEntry[]
    >,
  )

  /** Loads every permitted list; reports false (after the error toast) when anything failed. */
  async function load(): Promise<boolean> {
    try {
      const identity = await fetchIdentity()
      useIdentityStore().setIdentity(identity)
      const lists = await Promise.all(
        LOOKUP_KINDS.map((kind) =>
          mayLoad(identity, kind) ? listLookup(kind) : Promise.resolve([]),
        ),
      )
      LOOKUP_KINDS.forEach((kind, index) => (data[kind] = lists[index]!))
      return true
    } catch (error) {
      showErrorToast(error)
      return false
    }
  }

  function name(kind: LookupKind, id: string | null | undefined): string {
    if (id === null || id === undefined || id === '') return EMPTY_TEXT
    const entry = data[kind].find((item) => String(item.id) === String(id))
    return (entry && entryName(entry)) ?? String(id)
  }

  function options(kind: LookupKind, filter?: (entry: LookupEntry) => boolean): FilterOption[] {
    return data[kind]
      .filter((entry) => entry.enabled && (!filter || filter(entry)))
      .map((entry) => ({ value: entry.id, label: entryName(entry) ?? String(entry.id) }))
  }

  return { data, load, name, options }
})

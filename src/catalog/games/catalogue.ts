import { showErrorToast } from '@/client/http'
import {
  can,
  fetchIdentity,
  useIdentityStore,
  type Identity,
  type PermissionKey,
} from '@/client/session'
import { listLookup, LOOKUP_KINDS, type LookupKind } from '@/frame/list'
import type { CatalogueLists } from '@/catalog/resources/editorFields'

/** The catalogue screens read a list with its own view key (`account.view` for employees). */
export function mayViewList(identity: Identity, kind: LookupKind): boolean {
  const key = kind === 'employees' ? 'account.view' : `${kind}.view`
  return can(identity, key as PermissionKey)
}

/**
 * Reloads the catalogue lists the identity may view; a failure is shown and the lists keep
 * what they had. Answers whether everything loaded.
 */
export async function reloadCatalogue(lists: CatalogueLists): Promise<boolean> {
  try {
    const identity = await fetchIdentity()
    useIdentityStore().setIdentity(identity)
    const answers = await Promise.all(
      LOOKUP_KINDS.map((kind) =>
        mayViewList(identity, kind) ? listLookup(kind) : Promise.resolve([]),
      ),
    )
    LOOKUP_KINDS.forEach((kind, index) => (lists.data[kind] = answers[index]!))
    return true
  } catch (error) {
    showErrorToast(error)
    return false
  }
}

import type { LookupEntry, LookupKind } from '@/frame/list/lookup/lookupApi'
import type { EditorCatalog } from './accountFields'

/** The account form's reference lists out of the tenant's loaded lists. */
export function editorCatalog(data: Record<LookupKind, LookupEntry[]>): EditorCatalog {
  return {
    games: data.games,
    servers: data['game-servers'],
    employees: data.employees,
    dictionary: data['dictionary-items'],
  }
}

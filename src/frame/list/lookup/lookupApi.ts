import { http, type QueryParams } from '@/client/http'

/** The tenant's reference resources, each served at `/{kind}`. */
export const LOOKUP_KINDS = [
  'games',
  'game-servers',
  'departments',
  'employees',
  'dictionary-items',
] as const
export type LookupKind = (typeof LOOKUP_KINDS)[number]

export interface LookupEntry {
  id: string
  enabled?: boolean
  displayName?: string
  name?: string
  label?: string
  /** Dictionary entries: the list they belong to, such as `account_tag`. */
  type?: string
  [member: string]: unknown
}

interface ListAnswer {
  items?: LookupEntry[]
}

/** Dictionary entries come in one page of 100, deleted ones included, so old names resolve. */
const LIST_QUERY: Partial<Record<LookupKind, QueryParams>> = {
  'dictionary-items': { page: 1, pageSize: 100, includeDeleted: true },
}

const entryPath = (kind: LookupKind, id: string) => `/${kind}/${encodeURIComponent(id)}`

export async function listLookup(kind: LookupKind): Promise<LookupEntry[]> {
  const answer = await http.get<ListAnswer>(`/${kind}`, { params: LIST_QUERY[kind] })
  return answer?.items ?? []
}

export function fetchGameServerPlatformValues(query: QueryParams): Promise<unknown> {
  return http.get('/game-servers/platform-values', { params: query })
}

export function createLookup<T = LookupEntry>(kind: LookupKind, record: object): Promise<T> {
  return http.post<T>(`/${kind}`, record)
}

export function updateLookup<T = LookupEntry>(
  kind: LookupKind,
  id: string,
  changes: object,
): Promise<T> {
  return http.patch<T>(entryPath(kind, id), changes)
}

export function deleteLookup(kind: LookupKind, id: string): Promise<unknown> {
  return http.delete(entryPath(kind, id))
}

/** Updates when an id is given, creates otherwise. */
export function saveLookup<T = LookupEntry>(
  kind: LookupKind,
  record: object,
  id?: string,
): Promise<T> {
  return id ? updateLookup<T>(kind, id, record) : createLookup<T>(kind, record)
}

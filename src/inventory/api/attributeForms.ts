import { http, type RequestOptions } from '@/client/http'
import type {
  AttributeDefinition,
  AttributeFormSet,
  AttributeGroup,
  AttributeOption,
  AttributeResource,
} from '@/inventory/attributes/types'

type AttributeRecord = AttributeGroup | AttributeDefinition | AttributeOption
/** A record as sent: everything but its id. */
export type AttributeRecordBody<R extends AttributeRecord = AttributeRecord> = Omit<R, 'id'>

const gamePath = (gameId: string) => `/games/${encodeURIComponent(gameId)}`
const resourcePath = (gameId: string, resource: AttributeResource) =>
  `${gamePath(gameId)}/attribute-${resource}`

function withoutId<R extends object>(record: R): Omit<R, 'id'> {
  const { id: _id, ...rest } = record as R & { id?: unknown }
  return rest
}

/** The attribute design of a game: groups, definitions and options. */
export function fetchAttributeForm(
  gameId: string,
  options: RequestOptions = {},
): Promise<AttributeFormSet> {
  return http.get<AttributeFormSet>(`${gamePath(gameId)}/attribute-form`, options)
}

export function createAttributeRecord<R extends AttributeRecord>(
  gameId: string,
  resource: AttributeResource,
  record: R | AttributeRecordBody<R>,
  options: RequestOptions = {},
): Promise<R> {
  return http.post<R>(resourcePath(gameId, resource), withoutId(record), options)
}

export function updateAttributeRecord<R extends AttributeRecord>(
  gameId: string,
  resource: AttributeResource,
  id: string,
  record: R | AttributeRecordBody<R>,
  options: RequestOptions = {},
): Promise<R> {
  return http.patch<R>(
    `${resourcePath(gameId, resource)}/${encodeURIComponent(id)}`,
    withoutId(record),
    options,
  )
}

export function deleteAttributeRecord(
  gameId: string,
  resource: AttributeResource,
  id: string,
  options: RequestOptions = {},
): Promise<void> {
  return http.delete<void>(`${resourcePath(gameId, resource)}/${encodeURIComponent(id)}`, options)
}

import { valueText } from '@/ui/valueText'
export type QueryScalar = string | number | boolean | Date | null | undefined
export type QueryValue = QueryScalar | QueryScalar[] | QueryObject
export interface QueryObject {
  [name: string]: QueryValue
}
/** A query given as an object, or as already-built pairs that are sent as they are. */
export type QueryParams = QueryObject | ReadonlyArray<readonly [string, string]> | URLSearchParams

/** Percent-encoding of a query name or value; `:`, `$` and `,` stay, a space becomes `+`. */
export function encodeQueryComponent(text: string): string {
  return encodeURIComponent(text)
    .replace(/%3A/gi, ':')
    .replace(/%24/g, '$')
    .replace(/%2C/gi, ',')
    .replace(/%20/g, '+')
}

function scalarText(value: unknown): string | undefined {
  if (value === null || value === undefined) return undefined
  if (value instanceof Date) return Number.isNaN(value.getTime()) ? undefined : value.toISOString()
  if (typeof value === 'object') return JSON.stringify(value)
  return valueText(value)
}

function collectPairs(name: string, value: QueryValue, pairs: Array<[string, string]>): void {
  if (value === null || value === undefined) return
  if (Array.isArray(value)) {
    for (const element of value) {
      const text = scalarText(element)
      if (text !== undefined) pairs.push([`${name}[]`, text])
    }
    return
  }
  if (typeof value === 'object' && !(value instanceof Date)) {
    for (const [inner, innerValue] of Object.entries(value)) {
      collectPairs(`${name}[${inner}]`, innerValue, pairs)
    }
    return
  }
  const text = scalarText(value)
  if (text !== undefined) pairs.push([name, text])
}

/** The name-value pairs of a query, in order, before encoding. */
export function queryPairs(params: QueryParams): Array<[string, string]> {
  if (params instanceof URLSearchParams) return [...params.entries()]
  if (Array.isArray(params)) {
    return (params as ReadonlyArray<readonly [string, string]>).map(([name, value]) => [
      name,
      value,
    ])
  }
  const pairs: Array<[string, string]> = []
  for (const [name, value] of Object.entries(params as QueryObject)) {
    collectPairs(name, value, pairs)
  }
  return pairs
}

/** The encoded query text (without the leading `?`). */
export function encodeQuery(params: QueryParams | undefined): string {
  if (!params) return ''
  return queryPairs(params)
    .map(([name, value]) => `${encodeQueryComponent(name)}=${encodeQueryComponent(value)}`)
    .join('&')
}

import { isEmptyValue } from '../tableText'
import type { FilterState } from './types'

export { isEmptyValue }

export function getPath(state: unknown, path: string): unknown {
  let value = state
  for (const name of path.split('.')) {
    if (value === null || typeof value !== 'object') return undefined
    value = (value as Record<string, unknown>)[name]
  }
  return value
}

/**
 * Writes a nested path, creating objects on the way; an empty value removes the
 * key, and objects left empty by that removal go with it.
 */
export function setPath(state: FilterState, path: string, value: unknown): void {
  const names = path.split('.')
  const chain: Record<string, unknown>[] = [state]
  for (const name of names.slice(0, -1)) {
    const target = chain.at(-1)!
    const next = target[name]
    if (next === null || typeof next !== 'object') {
      if (isEmptyValue(value)) return
      target[name] = {}
    }
    chain.push(target[name] as Record<string, unknown>)
  }
  if (!isEmptyValue(value)) {
    chain.at(-1)![names.at(-1)!] = value
    return
  }
  delete chain.at(-1)![names.at(-1)!]
  for (let level = chain.length - 1; level > 0; level--) {
    if (Object.keys(chain[level]).length > 0) break
    delete chain[level - 1][names[level - 1]]
  }
}

export function deepCopy<T>(value: T): T {
  return value === undefined ? value : (JSON.parse(JSON.stringify(value)) as T)
}

/** Copies keys of `source` that `target` lacks, recursing into objects both hold. */
export function fillMissing(target: FilterState, source: FilterState): void {
  for (const [key, value] of Object.entries(source)) {
    const current = target[key]
    if (!(key in target)) target[key] = deepCopy(value)
    else if (isPlainObject(current) && isPlainObject(value)) fillMissing(current, value)
  }
}

function isPlainObject(value: unknown): value is FilterState {
  return typeof value === 'object' && value !== null && !Array.isArray(value)
}

/** Two empty values are equal; other values compare by their JSON text. */
export function sameValue(a: unknown, b: unknown): boolean {
  if (isEmptyValue(a) && isEmptyValue(b)) return true
  return JSON.stringify(a) === JSON.stringify(b)
}

/**
 * Whether a stored value picks an option: values kept as texts (stored filters,
 * query parameters) still pick the number or flag they spell.
 */
export function sameChoice(optionValue: unknown, value: unknown): boolean {
  return sameValue(optionValue, value) || String(optionValue) === String(value)
}

import type { TreeNode } from '@/ui/FileTree.vue'

/** A record of a parent list: departments, game servers, anything with `parentId`. */
export interface ParentRecord {
  id: string
  parentId?: string | null
  sortOrder?: number | null
}

export interface FlatTreeEntry<T> {
  record: T
  depth: number
}

export interface NestedTreeEntry<T> extends FlatTreeEntry<T> {
  children: NestedTreeEntry<T>[]
}

const parentOf = (record: ParentRecord) => record.parentId ?? ''

const ID_ORDER = new Intl.Collator(undefined, { numeric: true })

/** Siblings' order: `sortOrder` (missing = 0), then `id`. */
export function compareSiblings(a: ParentRecord, b: ParentRecord): number {
  return (a.sortOrder ?? 0) - (b.sortOrder ?? 0) || ID_ORDER.compare(String(a.id), String(b.id))
}

/**
 * The record and everything below it: starting from its id, each pass (as many as there are
 * records) adds the records whose parent is already in the set. Cycles end with the passes.
 */
export function descendantIds(records: readonly ParentRecord[], id: string): Set<string> {
  const found = new Set([id])
  for (let pass = 0; pass < records.length; pass++) {
    const before = found.size
    for (const record of records) if (found.has(parentOf(record))) found.add(record.id)
    if (found.size === before) break
  }
  return found
}

/**
 * Depth-first order from the roots (empty `parentId`), siblings by `compareSiblings`; each
 * record once. Records no root reaches (orphans, cycles) follow at depth 0.
 */
export function flattenTree<T extends ParentRecord>(records: readonly T[]): FlatTreeEntry<T>[] {
  const sorted = [...records].sort(compareSiblings)
  const children = new Map<string, T[]>()
  for (const record of sorted) {
    const parent = parentOf(record)
    children.set(parent, [...(children.get(parent) ?? []), record])
  }
  const flat: FlatTreeEntry<T>[] = []
  const seen = new Set<T>()
  const visit = (record: T, depth: number) => {
    if (seen.has(record)) return
    seen.add(record)
    flat.push({ record, depth })
    for (const child of children.get(record.id) ?? []) visit(child, depth + 1)
  }
  for (const root of children.get('') ?? []) visit(root, 0)
  for (const record of sorted) {
    if (seen.has(record)) continue
    seen.add(record)
    flat.push({ record, depth: 0 })
  }
  return flat
}

/** The nested tree of a flat order: each entry goes under the last entry one level up. */
export function nestTree<T>(flat: readonly FlatTreeEntry<T>[]): NestedTreeEntry<T>[] {
  const roots: NestedTreeEntry<T>[] = []
  const path: NestedTreeEntry<T>[] = []
  for (const { record, depth } of flat) {
    const entry: NestedTreeEntry<T> = { record, depth, children: [] }
    path.length = Math.min(path.length, depth)
    const parent = path.at(-1)
    if (parent) parent.children.push(entry)
    else roots.push(entry)
    path.push(entry)
  }
  return roots
}

/** The nodes of a `FileTree` for a parent list. */
export function treeNodes<T extends ParentRecord>(
  records: readonly T[],
  title: (record: T) => string,
): TreeNode[] {
  const toNode = (entry: NestedTreeEntry<T>): TreeNode => ({
    key: entry.record.id,
    title: title(entry.record),
    children: entry.children.map(toNode),
  })
  return nestTree(flattenTree(records)).map(toNode)
}

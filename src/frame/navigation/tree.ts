import type { MenuEntry } from './menuTable'
import { DEFAULT_ICON } from './icons'

export interface NavSeparator {
  kind: 'separator'
  id: string
}

/** A link to a screen; a tab set is an item whose `tabs` lists its screens. */
export interface NavItem {
  kind: 'item'
  id: string
  label: string
  icon: string
  sort: number
  path: string
  component?: string
  tabs?: NavItem[]
}

/** A submenu (collapsible) or a group (a section without a visible label). */
export interface NavBranch {
  kind: 'submenu' | 'group'
  id: string
  label: string
  icon: string
  sort: number
  children: NavNode[]
}

export type NavNode = NavSeparator | NavItem | NavBranch

function nodeOf(entry: MenuEntry): NavNode {
  const base = {
    id: entry.id,
    label: entry.label,
    icon: entry.icon || DEFAULT_ICON,
    sort: entry.sort,
  }
  switch (entry.type) {
    case 'separator':
      return { kind: 'separator', id: entry.id }
    case 'tabs':
      return { kind: 'item', ...base, path: '', tabs: [] }
    case 'item':
      return { kind: 'item', ...base, path: entry.path ?? '', component: entry.component }
    default:
      return { kind: entry.type, ...base, children: [] }
  }
}

function bySortThenId(a: MenuEntry, b: MenuEntry): number {
  if (a.sort !== b.sort) return a.sort - b.sort
  return a.id < b.id ? -1 : a.id > b.id ? 1 : 0
}

/** Attaches `child` under `parent` when the combination exists; false when it is dropped. */
function attach(parent: NavNode, parentType: MenuEntry['type'], child: NavNode): boolean {
  if (parentType === 'tabs' && parent.kind === 'item' && child.kind === 'item' && !child.tabs) {
    parent.tabs!.push(child)
    return true
  }
  if (parent.kind === 'submenu' && child.kind === 'item') {
    parent.children.push(child)
    return true
  }
  if (parent.kind === 'group' && (child.kind === 'item' || child.kind === 'submenu')) {
    parent.children.push(child)
    return true
  }
  return false
}

/** Builds the navigation tree from menu entries (a tab set takes its first tab's path). */
export function buildMenuTree(entries: readonly MenuEntry[]): NavNode[] {
  const nodes = new Map<string, NavNode>()
  const types = new Map<string, MenuEntry['type']>()
  for (const entry of entries) {
    nodes.set(entry.id, nodeOf(entry))
    types.set(entry.id, entry.type)
  }
  const roots: NavNode[] = []
  for (const entry of [...entries].sort(bySortThenId)) {
    const node = nodes.get(entry.id)!
    if (!entry.parentId) {
      roots.push(node)
      continue
    }
    const parent = nodes.get(entry.parentId)
    if (parent) attach(parent, types.get(entry.parentId)!, node)
  }
  for (const node of nodes.values()) {
    if (node.kind === 'item' && node.tabs) node.path = node.tabs[0]?.path ?? ''
  }
  return roots
}

function filterItem(item: NavItem, visitable: (path: string) => boolean): NavItem | null {
  if (item.tabs) {
    const tabs = item.tabs.filter((tab) => visitable(tab.path))
    return tabs.length > 0 ? { ...item, tabs, path: tabs[0].path } : null
  }
  return visitable(item.path) ? item : null
}

/** Keeps what the identity may visit; empty submenus, groups and tab sets go, and stray separators. */
export function filterMenuTree(
  nodes: readonly NavNode[],
  visitable: (path: string) => boolean,
): NavNode[] {
  const kept: NavNode[] = []
  for (const node of nodes) {
    if (node.kind === 'separator') {
      kept.push(node)
      continue
    }
    if (node.kind === 'item') {
      const item = filterItem(node, visitable)
      if (item) kept.push(item)
      continue
    }
    const children = filterMenuTree(node.children, visitable)
    if (children.some((child) => child.kind !== 'separator')) kept.push({ ...node, children })
  }
  return kept.filter((node, index) => {
    if (node.kind !== 'separator') return true
    const before = kept.slice(0, index).some((other) => other.kind !== 'separator')
    const after = kept.slice(index + 1).some((other) => other.kind !== 'separator')
    // Of two separators in a row only the last one stays.
    return before && after && kept[index + 1]?.kind !== 'separator'
  })
}

/** Every item of the tree, depth first (tab sets once, not their tabs). */
export function navItems(nodes: readonly NavNode[]): NavItem[] {
  return nodes.flatMap((node) => {
    if (node.kind === 'item') return [node]
    if (node.kind === 'separator') return []
    return navItems(node.children)
  })
}

/** Whether the item stands for the path: its own path, or one of its tabs. */
export function itemCovers(item: NavItem, path: string): boolean {
  if (item.tabs) return item.tabs.some((tab) => tab.path === path)
  return item.path !== '' && item.path === path
}

/** The ids of the submenus leading to the item that covers the path. */
export function submenusAround(nodes: readonly NavNode[], path: string): string[] {
  for (const node of nodes) {
    if (node.kind === 'item' && itemCovers(node, path)) return []
    if (node.kind === 'submenu' || node.kind === 'group') {
      const inner = submenusAround(node.children, path)
      const found = inner.length > 0 || navItems(node.children).some((i) => itemCovers(i, path))
      if (found) return node.kind === 'submenu' ? [node.id, ...inner] : inner
    }
  }
  return []
}

/** One permission of a page: its key and label. */
export interface CatalogItem {
  id: string
  label: string
  disabled?: boolean
  /** Platform catalogues: reserved for the super administrator. */
  superOnly?: boolean
}

/** A menu page with its permissions (viewing it and the operations on it). */
export interface CatalogPage {
  id: string
  title: string
  groupId?: string
  groupTitle?: string
  disabled?: boolean
  items: CatalogItem[]
}

/** A section of a permission catalogue as the service delivers it. */
export interface CatalogSection {
  title: string
  pages: CatalogPage[]
}

/** A group of the matrix: the rows sharing its first cell. */
export interface MatrixGroup {
  id: string
  title: string
  pages: CatalogPage[]
}

export type BoxState = 'checked' | 'mixed' | 'clear'

/** The title of the section that wraps a platform catalogue. */
export const PLATFORM_SECTION_TITLE = '平台功能'

/**
 * Groups a tenant catalogue page by page: a page with `groupId` joins that group (titled by
 * the first such page's `groupTitle`, else its section's title), any other page the group of
 * its section. Groups keep the order of their first page.
 */
export function catalogGroups(sections: readonly CatalogSection[]): MatrixGroup[] {
  const groups = new Map<string, MatrixGroup>()
  sections.forEach((section, index) => {
    for (const page of section.pages) {
      const id = page.groupId ?? `catalog:${index}`
      const title = (page.groupId && page.groupTitle) || section.title
      let group = groups.get(id)
      if (!group) {
        group = { id, title, pages: [] }
        groups.set(id, group)
      }
      group.pages.push(page)
    }
  })
  return [...groups.values()]
}

/**
 * Groups a platform catalogue (a flat list of pages) as one section "平台功能"; an item is
 * disabled when its page is, when it is itself, or when it is reserved for the super
 * administrator.
 */
export function platformCatalogGroups(pages: readonly CatalogPage[]): MatrixGroup[] {
  const marked = pages.map((page) => ({
    ...page,
    items: page.items.map((item) => ({
      ...item,
      disabled: !!(page.disabled || item.disabled || item.superOnly),
    })),
  }))
  return catalogGroups([{ title: PLATFORM_SECTION_TITLE, pages: marked }])
}

export function groupItems(group: MatrixGroup): CatalogItem[] {
  return group.pages.flatMap((page) => page.items)
}

export function allItems(groups: readonly MatrixGroup[]): CatalogItem[] {
  return groups.flatMap(groupItems)
}

/** Every key the catalogue shows. */
export function catalogKeys(groups: readonly MatrixGroup[]): Set<string> {
  return new Set(allItems(groups).map((item) => item.id))
}

/**
 * The state of a box covering these items: judged on the enabled ones (on all when none
 * is enabled), ticked when every key is in the set, mixed when some are.
 */
export function boxState(items: readonly CatalogItem[], set: ReadonlySet<string>): BoxState {
  const enabled = items.filter((item) => !item.disabled)
  const keys = new Set((enabled.length ? enabled : items).map((item) => item.id))
  let held = 0
  for (const key of keys) if (set.has(key)) held += 1
  if (keys.size > 0 && held === keys.size) return 'checked'
  return held > 0 ? 'mixed' : 'clear'
}

/** A box is disabled with the matrix or when none of its items is enabled. */
export function boxDisabled(items: readonly CatalogItem[], matrixDisabled: boolean): boolean {
  return matrixDisabled || !items.some((item) => !item.disabled)
}

/**
 * Ticks (adds) or unticks (removes) the keys of the enabled items; disabled items keep their
 * state. The result is a list without duplicates.
 */
export function toggleItems(
  items: readonly CatalogItem[],
  set: readonly string[],
  tick: boolean,
): string[] {
  const next = new Set(set)
  for (const item of items) {
    if (item.disabled) continue
    if (tick) next.add(item.id)
    else next.delete(item.id)
  }
  return [...next]
}

/**
 * The dependency between the dashboard and the inventory view: withdrawing the inventory
 * view withdraws the dashboard, and granting the dashboard grants the inventory view.
 */
export function withPermissionDependencies(set: readonly string[], ticked: boolean): string[] {
  const next = new Set(set)
  if (!ticked && !next.has('account.view')) next.delete('dashboard.view')
  if (next.has('dashboard.view')) next.add('account.view')
  return [...next]
}

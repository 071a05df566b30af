import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import type { Router } from 'vue-router'
import { can, workspaceOf, type Identity } from '@/client/session'
import { MENU_ENTRIES, type MenuEntry } from '@/frame/navigation/menuTable'
import { buildMenuTree, navItems } from '@/frame/navigation/tree'
import { SHOP_ROUTE } from './routes'
import { businessScreen } from './screens'

/** The menus and business screens registered for the current identity. */
export const useMenuRegistry = defineStore('menu-registry', () => {
  /** The visible menu entries of the identity, in table order. */
  const menus = shallowRef<readonly MenuEntry[]>([])
  const registered = ref(false)
  /** Raised on every registration and clearing. */
  const version = ref(0)
  /** Raised on every clearing. */
  const resetVersion = ref(0)

  /** Path → menu label of every registered business screen. */
  const pageLabels = computed<ReadonlyMap<string, string>>(() => {
    const labels = new Map<string, string>()
    for (const entry of menus.value) {
      if (entry.type === 'item' && entry.path && businessScreen(entry.component)?.screen) {
        labels.set(entry.path, entry.label)
      }
    }
    return labels
  })
  /** The paths of the registered business screens in the order the navigation shows them. */
  const screenPaths = computed(() =>
    navItems(buildMenuTree(menus.value))
      .flatMap((item) => (item.tabs ? item.tabs.map((tab) => tab.path) : [item.path]))
      .filter((path) => pageLabels.value.has(path)),
  )

  function publish(entries: readonly MenuEntry[]): void {
    menus.value = entries
    registered.value = true
    version.value++
  }

  function clear(): void {
    menus.value = []
    registered.value = false
    version.value++
    resetVersion.value++
  }

  return { menus, registered, version, resetVersion, pageLabels, screenPaths, publish, clear }
})

function itemVisible(identity: Identity, entry: MenuEntry): boolean {
  const screen = businessScreen(entry.component)
  if (!screen?.screen) return false
  if (workspaceOf(identity) === 'platform') {
    const key = screen.policy.platform
    return key !== undefined && (identity.isSuperAdmin === true || can(identity, key))
  }
  const key = screen.policy.tenant
  return key !== undefined && can(identity, key)
}

/** The menu entries the identity may see: permitted items, their parents, and separators between. */
export function visibleMenuEntries(
  identity: Identity,
  entries: readonly MenuEntry[] = MENU_ENTRIES,
): MenuEntry[] {
  const own = entries.filter((entry) => entry.workspace === workspaceOf(identity))
  const visible = new Set(
    own.filter((entry) => entry.type === 'item' && itemVisible(identity, entry)),
  )
  const byId = new Map(own.map((entry) => [entry.id, entry]))
  for (let index = own.length - 1; index >= 0; index--) {
    const entry = own[index]
    if (!visible.has(entry) || !entry.parentId) continue
    const parent = byId.get(entry.parentId)
    if (parent) visible.add(parent)
  }

  const shown = own.filter((entry) => entry.type !== 'separator' && visible.has(entry))
  const topLevelShown = (entry: MenuEntry) => !entry.parentId && shown.includes(entry)
  return own.filter((entry, index) => {
    if (entry.type !== 'separator') return visible.has(entry)
    // A separator inside a group follows its group; at the top level it stays
    // only between two visible entries.
    if (entry.parentId) return visible.has(byId.get(entry.parentId)!)
    return own.slice(0, index).some(topLevelShown) && own.slice(index + 1).some(topLevelShown)
  })
}

export function menuRouteName(entry: MenuEntry): string {
  return `menu:${entry.id}`
}

const registeredRoutes = new WeakMap<Router, Array<() => void>>()

function removeBusinessRoutes(router: Router): void {
  for (const remove of registeredRoutes.get(router) ?? []) remove()
  registeredRoutes.set(router, [])
}

/** Registers the business routes and menus of the identity, replacing earlier ones. */
export function registerMenus(
  router: Router,
  identity: Identity,
  markProgress: (step: number) => void = () => {},
): void {
  const entries = visibleMenuEntries(identity)
  removeBusinessRoutes(router)
  markProgress(3)
  const removers: Array<() => void> = []
  for (const entry of entries) {
    const screen = businessScreen(entry.component)
    if (entry.type !== 'item' || !entry.path || !screen?.screen) continue
    removers.push(
      router.addRoute(SHOP_ROUTE, {
        path: entry.path.slice(1),
        name: menuRouteName(entry),
        component: screen.screen,
        meta: { workspaces: [entry.workspace], permission: screen.policy },
      }),
    )
  }
  registeredRoutes.set(router, removers)
  useMenuRegistry().publish(entries)
  markProgress(4)
}

/** Removes every business route and the current menus. */
export function clearMenus(router: Router): void {
  removeBusinessRoutes(router)
  useMenuRegistry().clear()
}

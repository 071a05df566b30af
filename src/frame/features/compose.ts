import { markRaw, type Component } from 'vue'
import type { RouteRecordRaw } from 'vue-router'
import type { SettingsPage } from '@/router/settingsPages'
import type { MenuEntry } from '@/frame/navigation/menuTable'
import {
  SETTINGS_HUBS,
  isBuilt,
  placeholderScreen,
  type BusinessScreen,
  type Feature,
  type HeaderItem,
  type MenuRow,
} from './defineFeature'

/** Everything the features bring, merged; menu entries in feature order. */
export interface Composition {
  menu: readonly MenuEntry[]
  screens: Readonly<Record<string, BusinessScreen>>
  settingsPages: readonly SettingsPage[]
  frameRoutes: readonly RouteRecordRaw[]
  routes: readonly RouteRecordRaw[]
  frameHosts: readonly Component[]
  headerItems: readonly HeaderItem[]
}

const HUB_ORDER: readonly string[] = SETTINGS_HUBS.map((hub) => hub.id)

function toEntry([key, workspace, parent, type, label, path, screen, sort, icon]: MenuRow) {
  const entry: MenuEntry = {
    id: `${workspace}.${key}`,
    workspace,
    parentId: parent ? `${workspace}.${parent}` : '',
    type,
    label,
    sort,
  }
  if (path) entry.path = path
  if (screen) entry.component = screen
  if (icon) entry.icon = icon
  return entry
}

/** A route record is offered when it redirects or its screen exists. */
function routeBuilt(record: RouteRecordRaw): boolean {
  return !('component' in record) || isBuilt(record.component)
}

function once(seen: Set<string>, what: string, key: string): void {
  if (seen.has(key)) throw new Error(`${what} declared twice: ${key}`)
  seen.add(key)
}

/**
 * Merges the features; screens, pages and routes not built yet keep their place (menu
 * entries, keys, paths) but lose their screen, so nothing offers them. Throws when two features declare the same menu entry, screen,
 * path, settings page or header slot, or when a menu entry names a parent or a screen nobody declares.
 */
export function composeFeatures(features: readonly Feature[]): Composition {
  const menu: MenuEntry[] = []
  const screens: Record<string, BusinessScreen> = {}
  const pages: (SettingsPage & { sort: number })[] = []
  const frameRoutes: RouteRecordRaw[] = []
  const routes: RouteRecordRaw[] = []
  const frameHosts: Component[] = []
  const headerItems: HeaderItem[] = []
  const headerSlots = new Set<string>()
  const ids = new Set<string>()
  const screenKeys = new Set<string>()
  const paths = new Set<string>()
  for (const feature of features) {
    for (const row of feature.menu ?? []) {
      const entry = toEntry(row)
      once(ids, 'menu entry', entry.id)
      if (entry.path) once(paths, 'path', entry.path)
      menu.push(entry)
    }
    for (const [key, screen] of Object.entries(feature.screens ?? {})) {
      once(screenKeys, 'screen', key)
      screens[key] = isBuilt(screen.screen) ? screen : { policy: screen.policy }
    }
    for (const page of feature.settingsPages ?? []) {
      once(paths, 'path', page.path)
      const { screen = placeholderScreen, ...rest } = page
      pages.push(isBuilt(screen) ? { ...rest, screen } : rest)
    }
    frameRoutes.push(...(feature.frameRoutes ?? []).filter(routeBuilt))
    routes.push(...(feature.routes ?? []).filter(routeBuilt))
    frameHosts.push(...(feature.frameHosts ?? []).map((host) => markRaw(host)))
    for (const item of feature.headerItems ?? []) {
      once(headerSlots, 'header slot', item.slot)
      headerItems.push({ slot: item.slot, component: markRaw(item.component) })
    }
  }
  for (const entry of menu) {
    if (entry.parentId && !ids.has(entry.parentId)) {
      throw new Error(`menu entry ${entry.id} names an unknown parent ${entry.parentId}`)
    }
    if (entry.component && !screenKeys.has(entry.component)) {
      throw new Error(`menu entry ${entry.id} names an unknown screen ${entry.component}`)
    }
  }
  pages.sort((a, b) => HUB_ORDER.indexOf(a.hub) - HUB_ORDER.indexOf(b.hub) || a.sort - b.sort)
  const settingsPages = pages.map(({ sort: _sort, ...page }) => page)
  return { menu, screens, settingsPages, frameRoutes, routes, frameHosts, headerItems }
}

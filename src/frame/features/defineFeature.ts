import type { Component } from 'vue'
import type { RouteComponent, RouteRecordRaw } from 'vue-router'
import type { PermissionKey, Workspace } from '@/client/session'
import type { MenuEntryType } from '@/frame/navigation/menuTable'
import type { NavIconName } from '@/frame/navigation/icons'

/** Who may open a screen: the key needed in each workspace; none = not in that workspace. */
export interface AccessPolicy {
  tenant?: PermissionKey
  platform?: PermissionKey
}

export type ScreenLoader = () => Promise<RouteComponent | { default: RouteComponent }>

export interface BusinessScreen {
  policy: AccessPolicy
  /** The screen; absent while it does not exist yet. */
  screen?: ScreenLoader
}

/**
 * Marks a screen of later work. Until a feature gives the real screen, neither its menu
 * entry nor its route is offered (see `isBuilt`).
 */
export const placeholderScreen: ScreenLoader = () => import('@/frame/PagePlaceholderView.vue')

/** Whether a screen exists: a component of its own, not the mark of one still to be built. */
export function isBuilt(screen: ScreenLoader | RouteComponent | null | undefined): boolean {
  return screen !== undefined && screen !== null && screen !== placeholderScreen
}

export type SettingsHubId = 'organization' | 'system' | 'personal'

export interface SettingsHub {
  id: SettingsHubId
  title: string
}

/** The settings hubs, in the order the workbench shows them. */
export const SETTINGS_HUBS: readonly SettingsHub[] = [
  { id: 'organization', title: '组织管理' },
  { id: 'system', title: '系统设置' },
  { id: 'personal', title: '个人中心' },
]

/**
 * One row of a feature's menu: key (unique in its workspace), workspace, parent key (same
 * workspace, '' at the top level), type, label, route path and screen key (items only),
 * sort among its siblings, and optionally its own sidebar icon.
 */
export type MenuRow = readonly [
  key: string,
  workspace: Workspace,
  parent: string,
  type: MenuEntryType,
  label: string,
  path: string,
  screen: string,
  sort: number,
  icon?: NavIconName,
]

/** A settings page a feature adds to a hub; `sort` orders the hub's tabs. */
export interface SettingsPageSpec {
  hub: SettingsHubId
  path: string
  title: string
  workspaces: readonly Workspace[]
  policy: AccessPolicy
  sort: number
  /** The page; absent (or the placeholder) while it does not exist yet. */
  screen?: ScreenLoader
}

/** The places of the workbench header that features fill, left to right. */
export type HeaderSlot =
  'search' | 'agent-status' | 'update' | 'notifications' | 'task-center' | 'sync-gate'

/** A component a feature puts into one place of the header; one feature per place. */
export interface HeaderItem {
  slot: HeaderSlot
  component: Component
}

/**
 * What one feature folder brings to the workbench. The frame collects every
 * `src/<folder>/feature.ts` by itself, so a new area needs no edit elsewhere.
 */
export interface Feature {
  /** Sidebar entries of both workspaces. */
  menu?: readonly MenuRow[]
  /** The business screens its menu items lead to, by screen key. */
  screens?: Readonly<Record<string, BusinessScreen>>
  /** Pages of the settings hubs. */
  settingsPages?: readonly SettingsPageSpec[]
  /** Screens inside the workbench frame that are not menu items. */
  frameRoutes?: readonly RouteRecordRaw[]
  /** Screens outside the frame (sign-in, public pages). */
  routes?: readonly RouteRecordRaw[]
  /**
   * Components kept mounted inside the workbench frame on every page, such as the host of a
   * dialog that a shortcut of the frame opens. They draw nothing until they are opened.
   */
  frameHosts?: readonly Component[]
  /** Controls of the workbench header, each drawing itself only for those it concerns. */
  headerItems?: readonly HeaderItem[]
}

export function defineFeature(feature: Feature): Feature {
  return feature
}

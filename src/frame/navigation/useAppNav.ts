import {
  computed,
  inject,
  provide,
  reactive,
  watch,
  type ComputedRef,
  type InjectionKey,
} from 'vue'
import { useRoute, useRouter } from 'vue-router'
import { canVisit, normalizedPath, useMenuRegistry } from '@/router'
import { useIdentityStore } from '@/client/session'
import { activeItem, type NavLocation } from './active'
import { hubItems } from './hubs'
import { buildMenuTree, filterMenuTree, submenusAround, type NavNode } from './tree'

export interface AppNav {
  /** The visible tree followed by the settings hub items. */
  menuTree: ComputedRef<NavNode[]>
  /** Whether the item leading to `path` is the current one. */
  isActive: (path: string) => boolean
  /** Open state per submenu id. */
  openMenus: Record<string, boolean>
}

const APP_NAV: InjectionKey<AppNav> = Symbol('app-nav')

export const APP_NAV_OUTSIDE_FRAME = 'useAppNav 需在 ShopLayout 内使用'

/** Builds the frame's navigation and provides it to everything inside the frame. */
export function provideAppNav(): AppNav {
  const router = useRouter()
  const route = useRoute()
  const registry = useMenuRegistry()
  const identityStore = useIdentityStore()

  const menuTree = computed<NavNode[]>(() => {
    // The route table changes together with the registered menus.
    void registry.version
    const identity = identityStore.identity
    const visitable = (path: string) => path !== '' && canVisit(router, identity, path)
    return [...filterMenuTree(buildMenuTree(registry.menus), visitable), ...hubItems(visitable)]
  })

  const location = computed<NavLocation>(() => ({
    path: normalizedPath(route.path),
    hub: route.meta.settings ? route.meta.hub : undefined,
  }))
  const current = computed(() => activeItem(menuTree.value, location.value))
  const isActive = (path: string) => current.value !== undefined && current.value.path === path

  const openMenus = reactive<Record<string, boolean>>({})
  watch(
    [() => location.value.path, menuTree],
    ([path, tree]) => {
      for (const id of submenusAround(tree, path)) openMenus[id] = true
    },
    { immediate: true },
  )

  const nav: AppNav = { menuTree, isActive, openMenus }
  provide(APP_NAV, nav)
  return nav
}

/** The frame's navigation; only inside `ShopLayout`. */
export function useAppNav(): AppNav {
  const nav = inject(APP_NAV, null)
  if (!nav) throw new Error(APP_NAV_OUTSIDE_FRAME)
  return nav
}

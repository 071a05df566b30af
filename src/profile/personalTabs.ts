import { computed } from 'vue'
import { useRoute, useRouter } from 'vue-router'
import type { PageTab } from '@/frame/list'
import { hubPages } from '@/router/settingsPages'

/** The personal pages as tabs of each other: the tab shown is the page's path. */
export function usePersonalTabs() {
  const route = useRoute()
  const router = useRouter()
  const tabs: PageTab[] = hubPages('personal').map((page) => ({
    key: page.path,
    label: page.title,
  }))
  const tab = computed({
    get: () => route.path,
    set: (path: string | undefined) => {
      if (path && path !== route.path) void router.push(path)
    },
  })
  return { tabs, tab }
}

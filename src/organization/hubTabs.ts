import { computed } from 'vue'
import { useRoute, useRouter } from 'vue-router'
import { useIdentityStore } from '@/client/session'
import type { PageTab } from '@/frame/list'
import { canVisit } from '@/router'
import { hubPages } from '@/router/settingsPages'

/** The pages of the organization hub the identity may open, as tabs of each other. */
export function useOrganizationTabs() {
  const route = useRoute()
  const router = useRouter()
  const identityStore = useIdentityStore()
  // A single page needs no tab strip.
  const tabs = computed<PageTab[]>(() => {
    const pages = hubPages('organization').filter((page) =>
      canVisit(router, identityStore.identity, page.path),
    )
    return pages.length > 1 ? pages.map((page) => ({ key: page.path, label: page.title })) : []
  })
  const tab = computed({
    get: () => route.path,
    set: (path: string | undefined) => {
      if (path && path !== route.path) void router.push(path)
    },
  })
  return { tabs, tab }
}

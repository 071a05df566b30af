import { onBeforeRouteLeave, useRouter } from 'vue-router'
import { openConfirmDialog } from '@/frame/list/confirm/confirm'
import { inCachedPage } from './pageActivity'

export const LEAVE_PAGE_TITLE = '离开当前页面？'

/**
 * Asks "离开当前页面？" before a page with unsaved changes is left. Pages the
 * frame keeps alive lose nothing by a navigation and are not asked about.
 */
export function useLeaveGuard(dirty: () => boolean): void {
  const router = useRouter()
  const kept = inCachedPage()
  let leaving = false
  onBeforeRouteLeave((to) => {
    if (kept || leaving || !dirty()) return true
    openConfirmDialog({
      title: LEAVE_PAGE_TITLE,
      tone: 'warning',
      onConfirm: async () => {
        leaving = true
        try {
          await router.push(to.fullPath)
        } finally {
          leaving = false
        }
      },
    })
    return false
  })
}

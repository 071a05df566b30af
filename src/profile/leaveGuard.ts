import { onBeforeUnmount, onMounted } from 'vue'
import { onBeforeRouteLeave, useRouter } from 'vue-router'
import { openConfirmDialog } from '@/frame/list'
import { LOGIN_PATH } from '@/router/paths'

export interface LeaveGuardState {
  dirty: () => boolean
  saving: () => boolean
}

/**
 * Guards unsaved edits of a personal settings page: the sign-in page may always be
 * reached (signing out, a changed password); nothing leaves while a save runs; with
 * unsaved edits a navigation asks first, and reloading or closing the window gets the
 * browser's own prompt.
 */
export function usePersonalLeaveGuard(state: LeaveGuardState): void {
  const router = useRouter()
  let confirmed = false

  onBeforeRouteLeave((to) => {
    if (to.path === LOGIN_PATH || confirmed) return true
    if (state.saving()) return false
    if (!state.dirty()) return true
    openConfirmDialog({
      title: '离开当前页面？',
      content: '有未保存的修改，关闭或刷新页签会丢失这些修改',
      tone: 'warning',
      confirmText: '离开页面',
      cancelText: '继续编辑',
      onConfirm: async () => {
        confirmed = true
        try {
          await router.push(to.fullPath)
        } finally {
          confirmed = false
        }
      },
    })
    return false
  })

  function beforeUnload(event: BeforeUnloadEvent): void {
    if (!state.dirty()) return
    event.preventDefault()
    event.returnValue = ''
  }
  onMounted(() => window.addEventListener('beforeunload', beforeUnload))
  onBeforeUnmount(() => window.removeEventListener('beforeunload', beforeUnload))
}

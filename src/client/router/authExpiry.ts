import type { Router } from 'vue-router'
import { AUTH_EXPIRED_EVENT } from '@/client/http'
import { useSessionBootstrap } from '@/client/session'

/**
 * Turns the `auth-expired` event into the sign-in screen. One handling runs at a
 * time; events arriving meanwhile join it.
 */
export function installAuthExpiryHandler(router: Router, target: EventTarget = window): () => void {
  let running: Promise<void> | null = null

  async function handle(): Promise<void> {
    const route = router.currentRoute.value
    if (route.name === 'login' || route.path === '/select-workspace') return
    useSessionBootstrap().reset()
    await router.replace({ path: '/login', query: { redirect: route.fullPath, expired: '1' } })
  }

  const listener = () => {
    running ??= handle()
      .catch(() => {})
      .finally(() => {
        running = null
      })
  }
  target.addEventListener(AUTH_EXPIRED_EVENT, listener)
  return () => target.removeEventListener(AUTH_EXPIRED_EVENT, listener)
}

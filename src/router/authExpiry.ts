import type { Router } from 'vue-router'
import { AUTH_EXPIRED_EVENT, setSignedOut } from '@/client/http'
import {
  fetchWorkspaces,
  hasPlatformEntry,
  QUIET,
  useIdentityStore,
  useSessionBootstrap,
} from '@/client/session'
import { clearMenus } from './menuRegistry'
import { LOGIN_PATH, SELECT_WORKSPACE_PATH } from './paths'

async function handleExpiry(router: Router): Promise<void> {
  const route = router.currentRoute.value
  if (route.name === 'login' || route.path === SELECT_WORKSPACE_PATH) return
  const redirect = route.fullPath
  try {
    // A user who may still enter the platform chooses again instead of signing in.
    if (hasPlatformEntry(await fetchWorkspaces(QUIET))) {
      useSessionBootstrap().reset()
      await router.replace({ path: SELECT_WORKSPACE_PATH, query: { redirect } })
      return
    }
  } catch {
    // The sign-in itself is gone.
  }
  // The sign-in screen says it once; calls of the screen being left answer 401 quietly.
  setSignedOut(true)
  useIdentityStore().reset()
  clearMenus(router)
  await router.replace({ path: LOGIN_PATH, query: { redirect, expired: '1' } })
}

/**
 * Handles the `auth-expired` event. One handling runs at a time; events arriving
 * meanwhile join it.
 */
export function installAuthExpiryHandler(router: Router, target: EventTarget = window): () => void {
  let running: Promise<void> | null = null
  const listener = () => {
    running ??= handleExpiry(router)
      .catch(() => {})
      .finally(() => {
        running = null
      })
  }
  target.addEventListener(AUTH_EXPIRED_EVENT, listener)
  return () => target.removeEventListener(AUTH_EXPIRED_EVENT, listener)
}

import type { LocationQueryValue, Router } from 'vue-router'
import { showErrorToast } from '@/client/http'
import { logout, useIdentityStore, useSessionBootstrap } from '@/client/session'
import { CREDENTIALS_PATH, LOGIN_PATH, safeRedirect, SELECT_WORKSPACE_PATH } from '@/router'

type QueryValue = LocationQueryValue | LocationQueryValue[] | undefined

/** The `redirect` query as one text, if there is one. */
export function redirectQuery(value: QueryValue): string | undefined {
  const first = Array.isArray(value) ? value[0] : value
  return typeof first === 'string' && first !== '' ? first : undefined
}

export interface AfterSignInOptions {
  redirect?: string
  /** Whether a required change of the initial credentials comes first. */
  checkCredentials: boolean
}

/**
 * After a sign-in or a credentials change: establishes the identity afresh and
 * goes on to the credentials change, the workspace choice or the workbench.
 */
export async function continueAfterSignIn(
  router: Router,
  { redirect, checkCredentials }: AfterSignInOptions,
): Promise<void> {
  const bootstrap = useSessionBootstrap()
  const passOn = redirect ? { redirect } : {}
  const identity = await bootstrap.initialize({ force: true, loadMenus: false })
  if (checkCredentials && identity.mustChangeCredentials === true) {
    await router.push({ path: CREDENTIALS_PATH, query: passOn })
    return
  }
  if (identity.isSuperAdmin !== true && identity.hasWorkspaceChoice === true) {
    await router.push({ path: SELECT_WORKSPACE_PATH, query: passOn })
    return
  }
  await bootstrap.initialize()
  await router.replace(safeRedirect(identity, redirect))
}

/** Ends the session and returns to sign-in; a failure shows its toast and changes nothing. */
export async function signOut(
  router: Router,
  beforeLeaving: () => void = () => {},
): Promise<boolean> {
  try {
    await logout()
  } catch (error) {
    showErrorToast(error)
    return false
  }
  beforeLeaving()
  useIdentityStore().reset()
  useSessionBootstrap().reset()
  await router.replace(LOGIN_PATH)
  return true
}

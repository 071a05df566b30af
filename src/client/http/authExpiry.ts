export const AUTH_EXPIRED_EVENT = 'auth-expired'

// Sign-in calls under /auth/ whose 401 means the session has ended. Any other
// /auth/ call (sign-in itself, the status check) answers 401 for other reasons.
const SESSION_AUTH_PATHS = new Set([
  '/auth/tenant',
  '/auth/workspaces',
  '/auth/me',
  '/auth/change-initial-credentials',
  '/auth/logout',
])

function pathOnly(path: string): string {
  const end = path.search(/[?#]/)
  return end === -1 ? path : path.slice(0, end)
}

/** Whether a 401 answer to a call on `path` means the sign-in has expired. */
export function isSessionPath(path: string): boolean {
  const bare = pathOnly(path)
  return !bare.startsWith('/auth/') || SESSION_AUTH_PATHS.has(bare)
}

// From a deliberate sign-out until the next sign-in a 401 is expected, not an expiry: calls of
// screens still on their way out must not turn the sign-out into "登录已失效".
let signedOut = false

/** Marks a deliberate sign-out (true) or a new sign-in (false). */
export function setSignedOut(value: boolean): void {
  signedOut = value
}

/** Whether a 401 now is the expected answer to a call left over from a sign-out. */
export function isLeftOverFromSignOut(status: number): boolean {
  return signedOut && status === 401
}

export function shouldRaiseAuthExpired(
  status: number,
  path: string,
  suppressAuthExpired: boolean | undefined,
): boolean {
  return status === 401 && !suppressAuthExpired && !signedOut && isSessionPath(path)
}

export function dispatchAuthExpired(target: EventTarget = window): void {
  target.dispatchEvent(new Event(AUTH_EXPIRED_EVENT))
}

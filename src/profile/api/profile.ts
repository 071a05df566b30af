import { http, type RequestOptions } from '@/client/http'
import { sealedPost } from '@/client/jwe'

/** The signed-in user's own profile (GET /auth/profile). */
export interface Profile {
  displayName: string
  username: string
  email: string
  phone: string
  tenantName: string
  /** Absent, a built-in id (`builtin:NN`) or a picture address. */
  avatar?: string
}

/** What the user may change of the profile. */
export interface ProfileChanges {
  displayName: string
  email: string
  phone: string
}

/** One sign-in session of the user (GET /auth/devices). */
export interface SignInDevice {
  id: string
  /** `desktop` for the workbench program, else a browser. */
  client: string
  browser: string
  os: string
  ip: string
  loginAt: string
  lastActiveAt: string
  online: boolean
  /** The device of this very request. */
  current: boolean
}

export function fetchProfile(options: RequestOptions = {}): Promise<Profile> {
  return http.get<Profile>('/auth/profile', options)
}

export function saveProfile(
  changes: ProfileChanges,
  options: RequestOptions = {},
): Promise<Profile> {
  return http.put<Profile>('/auth/profile', changes, options)
}

/** Sets a built-in avatar by its id, or a picture given as a PNG or JPEG data URL. */
export function saveAvatar(data: string, options: RequestOptions = {}): Promise<Profile> {
  return http.put<Profile>('/auth/avatar', { data }, options)
}

export function removeAvatar(options: RequestOptions = {}): Promise<Profile> {
  return http.delete<Profile>('/auth/avatar', options)
}

/** Changes the own password; afterwards every session of the user has ended. */
export async function changeOwnPassword(
  currentPassword: string,
  newPassword: string,
  options: RequestOptions = {},
): Promise<void> {
  await sealedPost('/auth/password', { currentPassword, newPassword }, options)
}

export async function fetchDevices(options: RequestOptions = {}): Promise<SignInDevice[]> {
  const answer = await http.get<{ items?: unknown }>('/auth/devices', options)
  return Array.isArray(answer?.items) ? (answer.items as SignInDevice[]) : []
}

/** An administrator sets another user's password; that user's sessions all end. */
export async function resetUserPassword(
  userId: string,
  password: string,
  options: RequestOptions = {},
): Promise<void> {
  await sealedPost(`/saas/users/${encodeURIComponent(userId)}/password`, { password }, options)
}

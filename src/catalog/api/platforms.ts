import type { PermissionKey } from '@/client/session'
import { http, type RequestOptions } from '@/client/http'

/** A trading platform, keyed by `code` (`pangxie` 螃蟹, `panzhi` 盼之). */
export interface Platform {
  code: string
  name: string
  iconUrl?: string
  enabled?: boolean
  /** The platform's web sign-in address. */
  webUrl?: string
}

/** Who may read the platform list. */
export const PLATFORMS_VIEW = 'platforms.view'

export async function listPlatforms(options: RequestOptions = {}): Promise<Platform[]> {
  const answer = await http.get<{ items?: Platform[] } | Platform[]>('/platforms', options)
  if (Array.isArray(answer)) return answer
  return answer?.items ?? []
}

/** The platform list for users with `platforms.view`; others get none and nothing is asked. */
export function loadPlatforms(
  can: (key: PermissionKey) => boolean,
  options: RequestOptions = {},
): Promise<Platform[]> {
  return can(PLATFORMS_VIEW) ? listPlatforms(options) : Promise.resolve([])
}

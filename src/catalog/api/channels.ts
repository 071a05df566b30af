import { http } from '@/client/http'

/** A trading platform as the operator manages it. */
export interface Channel {
  id: string
  /** `pangxie` (螃蟹) or `panzhi` (盼之); the platform's key everywhere else. */
  code: string
  name: string
  iconUrl?: string
  /** Open to tenants: stores can be created, enabled and listed only on enabled platforms. */
  enabled: boolean
  /** The platform's login page. */
  loginUrl?: string
}

/** Every trading platform (paged in the client). */
export async function listChannels(): Promise<Channel[]> {
  const answer = await http.get<{ items?: Channel[] }>('/saas/channels')
  return answer?.items ?? []
}

/** Opens or closes a platform to the tenants. */
export async function setChannelEnabled(code: string, enabled: boolean): Promise<void> {
  await http.patch(`/saas/channels/${encodeURIComponent(code)}`, { enabled })
}

import { http } from '@/client/http'

/** What the last snapshot of one game on one platform holds. */
export interface GameConfigPlatform {
  capturedAt?: string
  fields: number
  servers: number
  shots: number
  error?: string
  /** Changes awaiting review. */
  pending: number
}

export interface GameConfigItem {
  gameId: string
  gameName: string
  /** Platform code -> snapshot; a platform without entry has no confirmed game. */
  platforms: Record<string, GameConfigPlatform | undefined>
}

export interface GameConfigOverview {
  items: GameConfigItem[]
  syncing?: boolean
  sync?: { checkedAt?: string; games?: number; failed?: number; error?: string } | null
  queued?: boolean
}

export type SnapshotControl = 'image' | 'input' | 'multi' | 'single' | 'text'

export interface SnapshotField {
  key: string
  label?: string
  required?: boolean
  /** A `SnapshotControl`; other kinds are shown as they come. */
  control: string
  options?: { text: string }[]
  /** Where the field is used. */
  modes?: string[]
}

export interface SnapshotServer {
  id: string
  label?: string
  /** Names from region to server. */
  path: string[]
}

export interface Snapshot {
  fields?: SnapshotField[]
  servers?: SnapshotServer[]
  shots?: { text: string }[]
  /** Region and server combinations requested. */
  combos?: number
  truncated?: boolean
  /** Failed combination requests. */
  errors?: string[]
}

export type ChangeStatus = 'pending' | 'applied' | 'auto' | 'ignored'

export interface SnapshotChange {
  id: string
  kind: string
  /** A `ChangeStatus`. */
  status: string
  fieldKey?: string
  fieldLabel?: string
  before?: string
  after?: string
  result?: string
  detectedAt?: string
  resolvedAt?: string
}

export interface GameConfigDetail {
  gameName: string
  state: {
    capturedAt?: string
    platformGameId?: string
    /** The last sync failure. */
    error?: string
    snapshot?: Snapshot | null
    /** Oldest first. */
    changes?: SnapshotChange[]
  } | null
}

export type ChangeAction = 'apply' | 'ignore'

const detailPath = (gameId: string, platform: string) =>
  `/saas/game-configs/${encodeURIComponent(gameId)}/${encodeURIComponent(platform)}`

export async function fetchGameConfigOverview(): Promise<GameConfigOverview> {
  const answer = await http.get<GameConfigOverview>('/saas/game-configs')
  return { ...answer, items: answer?.items ?? [] }
}

/** Starts a snapshot sync of the enabled games (queued while the login machine is offline). */
export function syncGameConfigs(): Promise<Partial<GameConfigOverview>> {
  return http.post<Partial<GameConfigOverview>>('/saas/game-configs/actions/sync', {})
}

export function fetchGameConfigDetail(gameId: string, platform: string): Promise<GameConfigDetail> {
  return http.get<GameConfigDetail>(detailPath(gameId, platform))
}

/** Applies or ignores the given pending changes; answers the refreshed detail. */
export function resolveConfigChanges(
  gameId: string,
  platform: string,
  action: ChangeAction,
  ids: string[],
): Promise<GameConfigDetail> {
  return http.post<GameConfigDetail>(`${detailPath(gameId, platform)}/actions/${action}`, { ids })
}

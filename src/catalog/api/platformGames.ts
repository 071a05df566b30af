import { http } from '@/client/http'

export type PlatformGameStatus = 'disabled' | 'enabled' | 'adapted'

/** What the catalogue game linked to a platform game already has. */
export interface PlatformGameReadiness {
  accountTypes: number
  servers: number
  attributes: number
  /** Configurations present, each "{platform code}:{kind}". */
  configs: string[]
}

/** A game of the 螃蟹 catalogue. */
export interface PlatformGame {
  id: string
  name: string
  iconUrl?: string
  platformGameId: string
  /** The operator's merchant account has the game opened. */
  opened: boolean
  /** Null when the platform did not say. */
  batchImport: boolean | null
  templateUrl?: string
  templateUpdatedAt?: string
  panzhiGameId?: string
  panzhiGameName?: string
  status: PlatformGameStatus
  /** The linked catalogue game, or while disabled a catalogue game of the same name. */
  gameId?: string
  gameName?: string
  readiness?: PlatformGameReadiness | null
  error?: string
}

export interface CatalogueSync {
  checkedAt?: string
  count?: number
  opened?: number
  error?: string
  warning?: string
}

/** What the list tells besides its rows: the state of the catalogue sync. */
export interface PlatformGameMeta {
  syncing?: boolean
  sync?: { pangxie?: CatalogueSync | null } | null
  counts?: { enabled: number; adapted: number } | null
  /** The request was queued because the login machine is offline. */
  queued?: boolean
}

export interface PlatformGameList extends PlatformGameMeta {
  items: PlatformGame[]
  total: number
  [member: string]: unknown
}

export interface PlatformGameQuery {
  keyword?: string
  status?: PlatformGameStatus
  opened?: '1'
  batchImport?: '1'
  page?: number
  pageSize?: number
}

export interface PanzhiMatch {
  id: string
  name: string
  exact: boolean
}

export interface PanzhiMatches {
  items: PanzhiMatch[]
  /** The 盼之 catalogue has been synced. */
  ready: boolean
}

export type PlatformGameAction = 'enable' | 'panzhi' | 'adapt'

export function listPlatformGames(query: PlatformGameQuery): Promise<PlatformGameList> {
  return http.get<PlatformGameList>('/saas/platform-games', {
    params: { ...query },
  })
}

/** Starts a catalogue sync through the login machine (queued while it is offline). */
export function syncPlatformGames(): Promise<PlatformGameMeta> {
  return http.post<PlatformGameMeta>('/saas/platform-games/actions/sync', {})
}

export async function listPanzhiMatches(id: string): Promise<PanzhiMatches> {
  const answer = await http.get<Partial<PanzhiMatches>>(
    `/saas/platform-games/${encodeURIComponent(id)}/panzhi-matches`,
  )
  return { items: answer?.items ?? [], ready: answer?.ready === true }
}

/** Enables the game, changes its 盼之 link or marks it ready; answers the updated game. */
export function runPlatformGameAction(
  id: string,
  action: PlatformGameAction,
  body: { panzhiGameId?: string } = {},
): Promise<PlatformGame> {
  return http.post<PlatformGame>(
    `/saas/platform-games/${encodeURIComponent(id)}/actions/${action}`,
    body,
  )
}

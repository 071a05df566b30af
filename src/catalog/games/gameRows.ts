import type { LookupEntry } from '@/frame/list'
import { idOf } from '@/catalog/resources/editorFields'

/** One row of the game catalogue table. */
export interface GameRow {
  id: string
  name: string
  code: string
  vendor: string
  iconUrl: string
  enabled: boolean
  /** Enabled account types. */
  accountTypes: number
  /** Regions and servers, enabled or not. */
  servers: number
  record: LookupEntry
}

const text = (value: unknown) => (typeof value === 'string' ? value : '')

export function gameRows(
  games: readonly LookupEntry[],
  servers: readonly LookupEntry[],
): GameRow[] {
  const serverCount = new Map<string, number>()
  for (const server of servers) {
    const gameId = idOf(server.gameId)
    serverCount.set(gameId, (serverCount.get(gameId) ?? 0) + 1)
  }
  return games.map((game) => {
    const types = Array.isArray(game.accountTypes) ? (game.accountTypes as unknown[]) : []
    return {
      id: idOf(game.id),
      name: text(game.name) || text(game.displayName),
      code: text(game.code),
      vendor: text(game.vendor),
      iconUrl: text(game.iconUrl),
      enabled: game.enabled !== false,
      accountTypes: types.filter((type) => (type as { enabled?: unknown })?.enabled === true)
        .length,
      servers: serverCount.get(idOf(game.id)) ?? 0,
      record: game,
    }
  })
}

/** Games whose name or id holds the trimmed keyword, in any letter case. */
export function matchingGames(rows: readonly GameRow[], keyword: string): GameRow[] {
  const wanted = keyword.trim().toLowerCase()
  if (!wanted) return [...rows]
  return rows.filter(
    (row) => row.name.toLowerCase().includes(wanted) || row.id.toLowerCase().includes(wanted),
  )
}

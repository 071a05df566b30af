import { readableDate } from '@/frame/list'
import type { GameConfigOverview, SnapshotChange, SnapshotServer } from '@/catalog/api/gameConfigs'
import type {
  PlatformGame,
  PlatformGameMeta,
  PlatformGameReadiness,
  PlatformGameStatus,
} from '@/catalog/api/platformGames'

export const STATUS_LABELS: Record<PlatformGameStatus, string> = {
  disabled: '未启用',
  enabled: '待适配',
  adapted: '已适配',
}

export const CHANGE_KIND_LABELS: Record<string, string> = {
  'field-added': '新字段',
  'field-control-changed': '字段控件变化',
  'field-removed': '删除字段',
  'field-renamed': '字段改名',
  'option-added': '新增选项',
  'option-removed': '删除选项',
  'option-renamed': '选项改名',
  'server-added': '新增区服',
  'server-id-changed': '区服平台 ID 变化',
  'server-removed': '删除区服',
  'shot-added': '新增截图方式',
  'shot-removed': '删除截图方式',
}

export const CHANGE_STATUS_LABELS: Record<string, string> = {
  pending: '待确认',
  applied: '已导入',
  auto: '已自动入库',
  ignored: '已忽略',
}

export const CONTROL_LABELS: Record<string, string> = {
  image: '图片',
  input: '输入',
  multi: '多选',
  single: '单选',
  text: '文本',
}

/** The platforms a snapshot is taken of, in the order they are shown. */
export const SNAPSHOT_PLATFORMS = [
  { code: 'pangxie', name: '螃蟹' },
  { code: 'panzhi', name: '盼之' },
] as const

export function platformName(code: string): string {
  return code === 'pangxie' ? '螃蟹' : '盼之'
}

export const PANZHI_ID_ERROR = '盼之游戏 ID 只能是数字'

/** The refusal of a 盼之 game id; empty is allowed (the game is not on 盼之). */
export function panzhiIdError(value: string): string {
  return /^\d*$/.test(value.trim()) ? '' : PANZHI_ID_ERROR
}

export const openedBadge = (game: PlatformGame) => (game.opened ? '商家已开通' : '商家未开通')

/** The batch-import badge; none when the platform did not say. */
export function batchBadge(game: PlatformGame): string | null {
  if (game.batchImport === null || game.batchImport === undefined) return null
  return game.batchImport ? '支持批量导入' : '不支持批量'
}

/** The catalogue game a platform game is tied to: the same-named one while it is disabled. */
export function linkText(game: PlatformGame): string {
  if (!game.gameName) return ''
  return `${game.status === 'disabled' ? '同名' : '已关联'}「${game.gameName}」`
}

export function readinessText(readiness: PlatformGameReadiness): string {
  return `账号类型 ${readiness.accountTypes} · 区服 ${readiness.servers} · 属性 ${readiness.attributes}`
}

/** "螃蟹导入、盼之发布" from entries such as "pangxie:import" and "panzhi:publish". */
export function configLabels(configs: readonly string[] | undefined): string {
  return (configs ?? [])
    .map((entry) => {
      const at = entry.indexOf(':')
      const code = at < 0 ? entry : entry.slice(0, at)
      const kind = at < 0 ? '' : entry.slice(at + 1)
      return `${code === 'pangxie' ? '螃蟹' : '盼之'}${kind === 'import' ? '导入' : '发布'}`
    })
    .join('、')
}

/** The state of the 螃蟹 catalogue sync, as the line above the table reads. */
export function catalogueLine(meta: PlatformGameMeta | null): string {
  if (!meta) return ''
  let text: string
  const sync = meta.sync?.pangxie
  if (meta.syncing) text = '正在同步'
  else if (sync && typeof sync.count === 'number')
    text = `同步于 ${readableDate(sync.checkedAt)} · 共 ${sync.count} 个，商家已开通 ${sync.opened ?? 0} 个`
  else text = '尚未同步'
  if (meta.counts) text += ` · 待适配 ${meta.counts.enabled} 个 · 已适配 ${meta.counts.adapted} 个`
  return text
}

/** Changes awaiting review over all games and platforms. */
export function pendingTotal(overview: GameConfigOverview | null): number {
  let total = 0
  for (const item of overview?.items ?? [])
    for (const entry of Object.values(item.platforms ?? {})) total += entry?.pending ?? 0
  return total
}

/** The state of the configuration snapshots, as the line under the catalogue reads. */
export function snapshotLine(overview: GameConfigOverview | null): string {
  if (!overview) return ''
  const sync = overview.sync
  let text = '配置快照：'
  if (overview.syncing) text += '正在同步'
  else if (sync?.checkedAt) {
    text += `同步于 ${readableDate(sync.checkedAt)} · ${sync.games ?? 0} 个游戏平台`
    if (sync.failed) text += `，失败 ${sync.failed} 个`
  } else text += '尚未同步'
  text += ` · 已启用游戏 ${overview.items.length} 个`
  const pending = pendingTotal(overview)
  if (pending !== 0) text += ` · 待确认变化 ${pending} 项`
  return text
}

export interface ServerNode {
  key: string
  title: string
  subtitle: string
  children: ServerNode[]
}

/**
 * The servers of a snapshot as a tree: a server goes under the earlier server whose path is
 * its own without the last name; without one it is a root.
 */
export function serverTree(servers: readonly SnapshotServer[]): ServerNode[] {
  const roots: ServerNode[] = []
  const known = new Map<string, ServerNode>()
  for (const server of servers) {
    const path = server.path ?? []
    const node: ServerNode = {
      key: path.join('/'),
      title: path[path.length - 1] ?? '',
      subtitle: `${server.label ?? ''} · ID ${server.id}`,
      children: [],
    }
    const parent = path.length > 1 ? known.get(path.slice(0, -1).join('/')) : undefined
    if (parent) parent.children.push(node)
    else roots.push(node)
    if (!known.has(node.key)) known.set(node.key, node)
  }
  return roots
}

/** Newest first, and the pending ones before all others. */
export function orderChanges(changes: readonly SnapshotChange[] | undefined): SnapshotChange[] {
  const newest = [...(changes ?? [])].reverse()
  return [
    ...newest.filter((change) => change.status === 'pending'),
    ...newest.filter((change) => change.status !== 'pending'),
  ]
}

export function changeContent(change: SnapshotChange): string {
  if (change.before && change.after) return `${change.before} → ${change.after}`
  return change.before || change.after || ''
}

/** The toast after a platform game was enabled or its 盼之 link saved. */
export function savedText(mode: 'enable' | 'panzhi', result: PlatformGame): string {
  if (mode === 'panzhi') return '已保存盼之游戏'
  const text = `已启用「${result.name}」`
  return result.status === 'adapted' ? text : `${text}，适配完成后标记已适配`
}

/** The toast after a catalogue game was created from a platform game. */
export function createdText(result: PlatformGame): string {
  const text = `已创建「${result.gameName || result.name}」`
  return result.status === 'adapted' ? text : `${text}，适配完成后在「螃蟹游戏」标记已适配`
}

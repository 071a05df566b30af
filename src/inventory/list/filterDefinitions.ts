import { valueText } from '@/ui/valueText'
import type { PermissionKey } from '@/client/session'
import type {
  CascaderNode,
  FilterOption,
  FilterSchema,
  FilterState,
  LookupEntry,
} from '@/frame/list'
import { DATA_SOURCES, REAL_NAME_STATUSES, RECOVERY_STATUSES } from '@/inventory/accounts/types'
import type { Platform } from '@/catalog/api/platforms'
import { fixedFieldSetting, type GameFieldSettings } from '@/inventory/attributes'

export const SEARCH_PLACEHOLDER = '搜索编号、手机号、UID、账号、标题或外部编号'

export const CHANNEL_STATES = [
  '待审核',
  '待发布',
  '导入成功',
  '导入失败',
  '审核通过',
  '审核被拒',
  '待下架',
  '下架失败',
  '已撤下',
  '出售中',
  '已售出',
  '已退回',
] as const

/** What the filter list is built from; functions keep option loading reactive. */
export interface FilterContext {
  can: (key: PermissionKey) => boolean
  isAdmin: boolean
  /** The value of "租户" in "创建人": the user's actor id or user name. */
  tenantCreator: string
  games: () => LookupEntry[]
  servers: () => LookupEntry[]
  employees: () => FilterOption[]
  dictionary: (type: string) => FilterOption[]
  platforms: () => Platform[]
  /** The filter state; the game cascader reads the current account type from it. */
  state: FilterState
  /** The game chosen in the filters (empty when none). */
  gameId: string
}

const texts = (values: readonly string[]): FilterOption[] =>
  values.map((value) => ({ label: value, value }))

const collator = new Intl.Collator('zh-CN')

interface AccountTypeEntry {
  code: string
  name?: string
  enabled?: boolean
}

export function gameNodes(games: readonly LookupEntry[], state: FilterState): CascaderNode[] {
  return games
    .filter((game) => game.enabled !== false)
    .map((game) => {
      const types = ((game.accountTypes as AccountTypeEntry[] | undefined) ?? []).filter(
        (type) =>
          type.enabled !== false || (state.gameId === game.id && state.accountType === type.code),
      )
      return {
        label: String(game.name ?? game.displayName ?? game.id),
        value: game.id,
        field: 'gameId',
        ...(types.length > 0 && {
          children: types.map((type) => ({
            label: type.name || type.code,
            value: type.code,
            field: 'accountType',
          })),
        }),
      }
    })
}

/** Each top-level server of the game followed by its children ("区 / 服"). */
export function serverOptions(servers: readonly LookupEntry[], gameId: string): FilterOption[] {
  const ofGame = servers.filter((server) => server.gameId === gameId && server.enabled !== false)
  const tops = ofGame.filter((server) => !server.parentId)
  const options: FilterOption[] = []
  for (const top of tops) {
    const name = String(top.name ?? top.id)
    options.push({ label: name, value: top.id, disabled: top.selectable === false })
    for (const child of ofGame.filter((server) => server.parentId === top.id))
      options.push({
        label: `${name} / ${String(child.name ?? child.id)}`,
        value: child.id,
        disabled: child.selectable === false,
      })
  }
  return options
}

function rebindFieldVisible(game: LookupEntry): boolean {
  return fixedFieldSetting(game as GameFieldSettings, 'rebindAt').visible
}

function rangeCheck(min: string, max: string, message: string) {
  return (state: FilterState) => {
    const low = state[min]
    const high = state[max]
    if (low === undefined || low === '' || high === undefined || high === '') return true
    return Number(low) <= Number(high) || message
  }
}

function priceRange(
  label: string,
  fields: [string, string],
  hints: [string, string],
  more: boolean,
): FilterSchema {
  return {
    type: 'number-range',
    label,
    fields,
    min: 0,
    more,
    placeholder: { start: hints[0], end: hints[1] },
    validation: rangeCheck(fields[0], fields[1], `${hints[0]}不可大于${hints[1]}`),
  }
}

/** The inventory's filter items in display order (the attribute filters come separately). */
export function inventoryFilters(context: FilterContext): FilterSchema[] {
  const { can } = context
  const canCost = can('account.cost')
  const game = context.games().find((entry) => entry.id === context.gameId)
  const servers = context.gameId ? serverOptions(context.servers(), context.gameId) : []
  const showServers = servers.some((option) => !option.disabled)
  const showRebind = game
    ? rebindFieldVisible(game)
    : context.games().some((entry) => entry.enabled !== false && rebindFieldVisible(entry))
  const platformOptions = () =>
    context.platforms().map((platform) => ({ label: platform.name, value: platform.code }))

  const list: (FilterSchema | false)[] = [
    { type: 'input', field: 'q', fixed: true, label: '搜索', placeholder: SEARCH_PLACEHOLDER },
    {
      type: 'cascader',
      label: '游戏',
      fields: ['gameId', 'accountType'],
      options: () => gameNodes(context.games(), context.state),
    },
    showServers && {
      type: 'select',
      field: 'serverId',
      label: '区服',
      dependsOn: 'gameId',
      options: servers,
    },
    {
      type: 'select',
      field: 'vendor',
      label: '所属厂商',
      options: () =>
        [
          ...new Set(
            context
              .games()
              .map((g) => valueText(g.vendor))
              .filter(Boolean),
          ),
        ]
          .sort(collator.compare)
          .map((vendor) => ({ label: vendor, value: vendor })),
    },
    {
      type: 'select',
      field: 'accountStatus',
      label: '账号状态',
      options: texts(['正常', '问题号', '作废号']),
    },
    {
      type: 'select',
      field: 'realNameStatus',
      label: '实名状态',
      options: texts(REAL_NAME_STATUSES),
    },
    showRebind && {
      type: 'select',
      field: 'rebindCooldown',
      label: '换绑CD',
      options: [
        { label: 'CD 期内', value: 'active' },
        { label: '无CD', value: 'none' },
      ],
    },
    priceRange('报价', ['minPrice', 'maxPrice'], ['最低报价', '最高报价'], false),
    canCost && priceRange('回收价', ['minCost', 'maxCost'], ['最低回收价', '最高回收价'], true),
    priceRange('出售价', ['minSalePrice', 'maxSalePrice'], ['最低出售价', '最高出售价'], true),
    { type: 'date-range', label: '创建时间', fields: ['createdFrom', 'createdTo'] },
    {
      type: 'select',
      field: 'createdBy',
      label: '创建人',
      more: true,
      options: () => [
        ...(context.isAdmin && context.tenantCreator
          ? [{ label: '租户', value: context.tenantCreator }]
          : []),
        ...context.employees(),
      ],
    },
    {
      type: 'select',
      field: 'hasScreenshot',
      label: '有无截图',
      more: true,
      options: [
        { label: '有截图', value: '1' },
        { label: '无截图', value: '0' },
      ],
    },
    {
      type: 'select',
      field: 'hasPhone',
      label: '有无绑定手机',
      more: true,
      options: [
        { label: '有绑定手机', value: '1' },
        { label: '无绑定手机', value: '0' },
      ],
    },
    {
      type: 'select',
      field: 'recoveryStatus',
      label: '回收单',
      more: true,
      options: texts(RECOVERY_STATUSES),
    },
    {
      type: 'select',
      field: 'recoveryEmployeeId',
      label: '回收客服',
      more: true,
      options: () => context.employees(),
    },
    {
      type: 'select',
      field: 'recoveryChannelId',
      label: '收号渠道',
      more: true,
      options: () => context.dictionary('recovery_channel'),
    },
    {
      type: 'select',
      field: 'tagId',
      label: '账号标签',
      more: true,
      options: () => context.dictionary('account_tag'),
    },
    {
      type: 'select',
      field: 'distributionTagId',
      label: '分发标签',
      more: true,
      options: () => context.dictionary('distribution_tag'),
    },
    { type: 'select', field: 'listingChannelId', label: '上架店铺', options: platformOptions },
    { type: 'select', field: 'channelState', label: '店铺状态', options: texts(CHANNEL_STATES) },
    {
      type: 'input',
      field: 'codes',
      label: '平台商品编号',
      placeholder: '可粘贴多个编号，空格、逗号或换行分隔，精确匹配',
    },
    {
      type: 'select',
      field: 'codeChannel',
      label: '编号所属平台',
      more: true,
      options: platformOptions,
    },
    {
      type: 'select',
      field: 'reviewResult',
      label: '审核结果',
      more: true,
      options: texts(['审核通过', '审核被拒']),
    },
    {
      type: 'select',
      field: 'dataIssue',
      label: '数据完整性',
      more: true,
      options: [
        ...(canCost ? [{ label: '回收价缺失', value: 'cost-missing' }] : []),
        { label: '入库时间缺失', value: 'acquired-missing' },
        { label: '有待整理事项', value: 'organize' },
      ],
    },
    {
      type: 'select',
      field: 'dataSource',
      label: '数据来源',
      more: true,
      options: DATA_SOURCES.map((source) => ({ label: source.filterLabel, value: source.value })),
    },
  ]
  return list.filter((entry): entry is FilterSchema => entry !== false)
}

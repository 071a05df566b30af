import type { LookupEntry } from '@/frame/list/lookup/lookupApi'
import {
  attributeFieldName,
  attributeFields,
  DISABLED_MARK,
  fixedFieldSetting,
  type GameFieldSettings,
} from '@/inventory/attributes'
import type { AttributeFormSet } from '@/inventory/attributes/types'
import {
  REAL_NAME_STATUSES,
  type AccountWriteBody,
  type GameAccount,
} from '@/inventory/accounts/types'
import { NO_CHOICE, type FormField, type FormFieldOption, type FormValues } from '@/inventory/form'
import { isEmptyValue } from '@/inventory/form/validation'

/** The reference lists the account form chooses from. */
export interface EditorCatalog {
  games: readonly LookupEntry[]
  servers: readonly LookupEntry[]
  employees: readonly LookupEntry[]
  dictionary: readonly LookupEntry[]
}

export type EditorMode = 'create' | 'edit' | 'view'

export const BASIC_SECTION = '基本信息'
const PRICE_SECTION = '价格'
const RECOVERY_SECTION = '回收与归属'
const PRODUCT_SECTION = '商品资料'

interface AccountType {
  code: string
  name?: string
  enabled?: boolean
  sortOrder?: number
}

const text = (value: unknown): string => (typeof value === 'string' ? value : '')
const present = (value: unknown): value is string => typeof value === 'string' && value !== ''
const stopped = (label: string, enabled: boolean | undefined) =>
  enabled === false ? `${label}${DISABLED_MARK}` : label

export function findGame(catalog: EditorCatalog, gameId: unknown): LookupEntry | undefined {
  return present(gameId) ? catalog.games.find((game) => String(game.id) === gameId) : undefined
}

/** The enabled games, plus the account's own game. */
export function gameOptions(catalog: EditorCatalog, ownGameId?: string): FormFieldOption[] {
  return catalog.games
    .filter((game) => game.enabled !== false || String(game.id) === ownGameId)
    .map((game) => ({
      value: String(game.id),
      label: stopped(text(game.name) || String(game.id), game.enabled),
    }))
}

/** The game's enabled account types plus the current one, by their sort order. */
export function accountTypeOptions(
  game: LookupEntry | undefined,
  current?: string,
): FormFieldOption[] {
  const types = (Array.isArray(game?.accountTypes) ? game.accountTypes : []) as AccountType[]
  return types
    .filter((type) => type.enabled !== false || type.code === current)
    .sort((a, b) => (a.sortOrder ?? 0) - (b.sortOrder ?? 0))
    .map((type) => ({ value: type.code, label: stopped(type.name || type.code, type.enabled) }))
}

const enabledAccountTypes = (game: LookupEntry | undefined) =>
  accountTypeOptions(game).filter((option) => !option.label.endsWith(DISABLED_MARK)).length

/** A server's name with those of its ancestors in the same game, outermost first. */
export function serverPath(servers: readonly LookupEntry[], server: LookupEntry): string {
  const names: string[] = []
  const seen = new Set<string>()
  let next: LookupEntry | undefined = server
  while (next && !seen.has(String(next.id))) {
    seen.add(String(next.id))
    names.unshift(text(next.name) || String(next.id))
    const parentId: unknown = next.parentId
    next = present(parentId)
      ? servers.find((item) => String(item.id) === parentId && item.gameId === server.gameId)
      : undefined
  }
  return names.join(' / ')
}

/** The game's enabled, selectable servers plus the current one, labelled by their path. */
export function serverOptions(
  catalog: EditorCatalog,
  gameId: unknown,
  current?: string,
): FormFieldOption[] {
  if (!present(gameId)) return []
  return catalog.servers
    .filter((server) => server.gameId === gameId)
    .filter(
      (server) =>
        (server.enabled !== false && server.selectable !== false) || String(server.id) === current,
    )
    .map((server) => ({
      value: String(server.id),
      label: stopped(serverPath(catalog.servers, server), server.enabled),
    }))
}

function dictionaryOptions(
  catalog: EditorCatalog,
  type: string,
  current: readonly string[],
): FormFieldOption[] {
  return catalog.dictionary
    .filter((item) => item.type === type)
    .filter((item) => item.enabled !== false || current.includes(String(item.id)))
    .map((item) => ({
      value: String(item.id),
      label: stopped(item.label || item.name || String(item.id), item.enabled),
      disabled: item.enabled === false,
    }))
}

function mayRecover(employee: LookupEntry): boolean {
  if (typeof employee.canRecover === 'boolean') return employee.canRecover
  return Array.isArray(employee.roles) && employee.roles.includes('recovery')
}

function employeeOptions(catalog: EditorCatalog, current?: string): FormFieldOption[] {
  return catalog.employees
    .filter(
      (employee) =>
        (employee.enabled !== false && mayRecover(employee)) || String(employee.id) === current,
    )
    .map((employee) => ({
      value: String(employee.id),
      label: stopped(
        employee.displayName || employee.name || String(employee.id),
        employee.enabled,
      ),
    }))
}

export interface FieldContext {
  catalog: EditorCatalog
  mode: EditorMode
  /** The chosen game. */
  gameId: unknown
  account?: GameAccount
  /** The user may see the buy-in price. */
  showCost: boolean
  /** The game's attribute design, once loaded. */
  design?: AttributeFormSet | null
}

/** The form's fields: fixed sections with the game's attribute fields placed among them. */
export function accountFields(context: FieldContext): FormField[] {
  const { catalog, mode, account } = context
  const gameId = present(context.gameId) ? context.gameId : undefined
  const game = findGame(catalog, gameId)
  const settings = game as GameFieldSettings | undefined
  const creating = mode === 'create'
  const tagIds = account?.tagIds ?? []

  const tuned = (field: FormField): FormField | null => {
    const { required, visible } = fixedFieldSetting(settings, field.name)
    if (!visible) return null
    return required ? { ...field, required: true } : field
  }

  const ownServer =
    account && account.gameId === gameId && present(account.serverId) ? account.serverId : undefined
  const servers = serverOptions(catalog, gameId, ownServer)
  const typeCount = enabledAccountTypes(game)

  const basic: (FormField | null)[] = [
    {
      name: 'gameId',
      label: '游戏',
      type: 'select',
      section: BASIC_SECTION,
      required: true,
      options: gameOptions(catalog, account?.gameId),
    },
    {
      name: 'accountType',
      label: '账号类型',
      type: 'select',
      section: BASIC_SECTION,
      required: typeCount > 0,
      disabled: !gameId,
      options: accountTypeOptions(
        game,
        account?.gameId === gameId ? account?.accountType : undefined,
      ),
    },
    servers.length > 0
      ? {
          name: 'serverId',
          label: '区服',
          type: 'select',
          section: BASIC_SECTION,
          required: true,
          disabled: !gameId,
          options: servers,
        }
      : null,
    {
      name: 'loginAccount',
      label: '游戏账号',
      section: BASIC_SECTION,
      required: true,
      placeholder: '请输入游戏账号',
    },
    tuned({
      name: 'uid',
      label: 'UID',
      section: BASIC_SECTION,
      placeholder: '请输入游戏角色 UID',
      maxLength: 64,
    }),
    passwordField(tuned, mode, account),
    tuned({
      name: 'realNameStatus',
      label: '实名状态',
      type: 'select',
      section: BASIC_SECTION,
      options: REAL_NAME_STATUSES.map((value) => ({ value, label: value })),
    }),
  ]

  const price: (FormField | null)[] = [
    mode !== 'create' && !context.showCost
      ? null
      : tuned({
          name: 'costPrice',
          label: '回收价（元）',
          section: PRICE_SECTION,
          placeholder: '0.00',
        }),
    tuned({
      name: 'sellingPrice',
      label: '报价（元）',
      section: PRICE_SECTION,
      placeholder: '0.00',
    }),
    tuned({
      name: 'negotiable',
      label: '接受议价',
      type: 'switch',
      section: PRICE_SECTION,
      initialValue: true,
      description: '上架和同步到平台时使用',
    }),
  ]

  const recovery: (FormField | null)[] = [
    tuned({
      name: 'recoveryEmployeeId',
      label: '回收客服',
      type: 'select',
      section: RECOVERY_SECTION,
      options: employeeOptions(catalog, account?.recoveryEmployeeId),
    }),
    tuned({
      name: 'recoveryChannelId',
      label: '收号渠道',
      type: 'select',
      section: RECOVERY_SECTION,
      options: dictionaryOptions(catalog, 'recovery_channel', [text(account?.recoveryChannelId)]),
    }),
    tuned({
      name: 'recoveryPaidAt',
      label: '收号付款时间',
      type: 'datetime-local',
      section: RECOVERY_SECTION,
      placeholder: '如 2026-11-25 14:30',
    }),
    tuned({
      name: 'distributionTagId',
      label: '分发标签',
      type: 'select',
      section: RECOVERY_SECTION,
      options: dictionaryOptions(catalog, 'distribution_tag', [text(account?.distributionTagId)]),
    }),
    tuned({
      name: 'tagIds',
      label: '账号标签',
      type: 'multi_select',
      section: RECOVERY_SECTION,
      initialValue: [],
      description: '在业务字典「账号标签」中维护',
      options: dictionaryOptions(catalog, 'account_tag', tagIds),
    }),
    tuned({
      name: 'boundPhone',
      label: '绑定手机',
      section: RECOVERY_SECTION,
      placeholder: '请输入绑定手机号',
    }),
    tuned({
      name: 'rebindAt',
      label: '换绑时间',
      type: 'date',
      section: RECOVERY_SECTION,
      description: '月CD到期为换绑当天加 31 天',
    }),
    tuned({
      name: 'sellerPhone',
      label: '卖家手机',
      section: RECOVERY_SECTION,
      placeholder: '请输入卖家手机号',
    }),
    tuned({
      name: 'notes',
      label: '账号备注',
      type: 'textarea',
      section: RECOVERY_SECTION,
      placeholder: '请输入账号备注',
    }),
  ]

  const product: (FormField | null)[] = [
    tuned({
      name: 'productTitle',
      label: '商品标题',
      section: PRODUCT_SECTION,
      wide: true,
      placeholder: '请输入商品标题',
    }),
    tuned({
      name: 'productDescription',
      label: '商品描述',
      type: 'textarea',
      section: PRODUCT_SECTION,
      placeholder: '请输入商品描述',
    }),
  ]

  const attributes = context.design
    ? attributeFields(
        context.design,
        account && account.gameId === gameId ? (account.gameAttributes ?? {}) : {},
        'form',
      ).map((field) => adjustAttribute(field, creating, account?.id))
    : []
  const intake = attributes.filter((field) => field.section === BASIC_SECTION)
  const other = attributes.filter((field) => field.section !== BASIC_SECTION)

  return [...basic, ...intake, ...price, ...recovery, ...product, ...other].filter(
    (field): field is FormField => field !== null,
  )
}

function passwordField(
  tuned: (field: FormField) => FormField | null,
  mode: EditorMode,
  account: GameAccount | undefined,
): FormField | null {
  const editing = mode === 'edit'
  const field = tuned({
    name: 'password',
    label: editing ? '新密码（留空保持）' : '游戏密码',
    type: 'password',
    section: BASIC_SECTION,
    placeholder: editing ? '留空则不修改' : '请输入游戏密码',
  })
  // A stored password need not be typed again: leaving the box empty keeps it.
  if (field?.required && editing && account?.hasPassword) return { ...field, required: false }
  return field
}

function adjustAttribute(field: FormField, creating: boolean, accountId?: string): FormField {
  const next: FormField = { ...field }
  if (next.type === 'multi_select') next.type = 'checkbox_group'
  const optionCount = next.options?.length ?? 0
  if ((next.type === 'select' || next.type === 'radio') && optionCount >= 1 && optionCount <= 16) {
    next.chips = true
  }
  if (next.type === 'image') {
    if (accountId) next.accountId = accountId
  } else if (!next.placeholder) {
    next.placeholder = `请输入${field.label}`
  }
  if (next.requiredOnIntake && !next.disabled) {
    next.section = BASIC_SECTION
    next.inline = true
    next.required = creating
  }
  next.requiredOnIntake = false
  return next
}

/** The form's starting values for an existing account (or a preset for a new one). */
export function accountInitialValues(account: Partial<GameAccount> | undefined): FormValues {
  if (!account) return {}
  const values: FormValues = {}
  for (const [key, value] of Object.entries(account)) {
    if (key === 'gameAttributes' || value === null || value === undefined) continue
    values[key] = value
  }
  values.password = ''
  return values
}

/** A form value of `attribute_{id}` holds the definition `id`. */
const ATTRIBUTE_PREFIX = attributeFieldName('')

/**
 * The create or update body from validated form values. Attribute values travel only
 * when they differ from the account's stored ones.
 */
export function accountBody(values: FormValues, account?: GameAccount): AccountWriteBody {
  const body: Record<string, unknown> = {}
  const attributes: Record<string, unknown> = {}
  const stored = account?.gameAttributes ?? {}
  for (const [name, raw] of Object.entries(values)) {
    const value = raw === NO_CHOICE ? '' : raw
    if (name.startsWith(ATTRIBUTE_PREFIX)) {
      const id = name.slice(ATTRIBUTE_PREFIX.length)
      const before = stored[id]
      if (isEmptyValue(value) && isEmptyValue(before)) continue
      if (JSON.stringify(value ?? null) === JSON.stringify(before ?? null)) continue
      attributes[id] = value
      continue
    }
    body[name] = value
  }
  if (Object.keys(attributes).length > 0) body.gameAttributes = attributes
  if ('tagIds' in body) body.tagIds = Array.isArray(body.tagIds) ? body.tagIds : []
  if (present(body.recoveryPaidAt)) {
    const moment = new Date(body.recoveryPaidAt)
    if (!Number.isNaN(moment.getTime())) body.recoveryPaidAt = moment.toISOString()
  } else if ('recoveryPaidAt' in body) body.recoveryPaidAt = ''
  for (const key of ['costPrice', 'sellingPrice', 'rebindAt'] as const) {
    if (key in body && (body[key] === null || body[key] === undefined)) body[key] = ''
  }
  return body as AccountWriteBody
}

/** What "添加账号" carries over: the game, account type and server, each when chosen. */
export type AccountSnapshot = {
  gameId?: string
  accountType?: string
  serverId?: string
}

export function snapshotOf(values: FormValues): AccountSnapshot {
  const snapshot: AccountSnapshot = {}
  for (const key of ['gameId', 'accountType', 'serverId'] as const) {
    const value = values[key]
    if (present(value) && value !== NO_CHOICE) snapshot[key] = value
  }
  return snapshot
}

/** A copy of the values for a new account: without the login and the password. */
export function copiedValues(values: FormValues): FormValues {
  const { loginAccount: _login, password: _password, ...rest } = values
  return rest
}

/** The tab texts of a pending account: trimmed login, game, type and server labels. */
export interface AccountSummary {
  account: string
  game: string
  server: string
}

export function summaryOf(values: FormValues, fields: readonly FormField[]): AccountSummary {
  const label = (name: string) => {
    const value = values[name]
    if (!present(value) || value === NO_CHOICE) return ''
    const field = fields.find((item) => item.name === name)
    return field?.options?.find((option) => String(option.value) === value)?.label ?? ''
  }
  return {
    account: text(values.loginAccount).trim(),
    game: label('gameId'),
    server: [label('accountType'), label('serverId')].filter(Boolean).join(' · '),
  }
}

/** The account's own values that "从旧编码复制资料" carries into a new entry. */
const COPIED_FROM_OLD = [
  'gameId',
  'accountType',
  'serverId',
  'uid',
  'realNameStatus',
  'boundPhone',
  'rebindAt',
  'productTitle',
  'productDescription',
  'sellingPrice',
  'negotiable',
  'distributionTagId',
  'tagIds',
  'notes',
] as const

export function presetFromOld(old: GameAccount, loginAccount: string): FormValues {
  const preset: FormValues = { loginAccount }
  for (const key of COPIED_FROM_OLD) {
    const value = old[key]
    if (value === null || value === undefined || value === '') continue
    if (Array.isArray(value) && value.length === 0) continue
    preset[key] = value
  }
  for (const [id, value] of Object.entries(old.gameAttributes ?? {})) {
    preset[attributeFieldName(id)] = value
  }
  return preset
}

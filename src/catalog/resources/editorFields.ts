import type { LookupEntry, LookupKind } from '@/frame/list'
import { entryName } from '@/frame/list/lookup/lookupLists'
import { fieldType, NO_CHOICE, type FormField, type FormValues } from '@/inventory/form'
import type { TenantRole } from '@/catalog/api/roles'
import type { FieldSettingsMap } from './fieldSettings'
import { descendantIds } from './trees'

/** The kinds the resource editor creates and edits. */
export type ResourceKind = 'games' | 'game-servers' | 'departments' | 'employees'

/** The holder of the catalogue lists the editor takes its choices from. */
export interface CatalogueLists {
  data: Record<LookupKind, LookupEntry[]>
}

/** What the fields of one opening depend on. */
export interface EditorContext {
  kind: ResourceKind
  item?: LookupEntry | null
  lists: CatalogueLists['data']
  fixedGameId?: string
  roles: readonly TenantRole[]
}

/** The pictures and field settings a game sends besides its form values. */
export interface GameExtras {
  iconUrl: string
  coverUrl: string
  fieldSettings: FieldSettingsMap
}

export const DISABLED_SUFFIX = '（已停用）'

const text = (value: unknown) => (typeof value === 'string' ? value.trim() : '')
/** An id as text; anything that is not an id is none. */
export const idOf = (value: unknown) =>
  typeof value === 'string' || typeof value === 'number' ? String(value) : ''

/** Enabled entries, plus the current one even when disabled (marked so). */
export function entryChoices(entries: readonly LookupEntry[], current?: unknown) {
  const currentId = idOf(current)
  return entries
    .filter((entry) => entry.enabled !== false || String(entry.id) === currentId)
    .map((entry) => ({
      value: String(entry.id),
      label: `${entryName(entry) ?? entry.id}${entry.enabled === false ? DISABLED_SUFFIX : ''}`,
    }))
}

const nameField = (label = '名称'): FormField => ({ name: 'name', label, required: true })
const ENABLED: FormField = { name: 'enabled', label: '启用', type: 'switch' }

function gameFields(): FormField[] {
  return [
    nameField(),
    ENABLED,
    {
      name: 'code',
      label: '编码',
      description:
        '大写字母或数字，留空按名称拼音首字母生成，如三角洲行动为 SJZXD；已有账号使用后不可修改',
    },
    {
      name: 'vendor',
      label: '所属厂商',
      maxLength: 32,
      description: '如米哈游、网易，库存和数据统计可按厂商筛选',
    },
  ]
}

function serverFields({ item, lists, fixedGameId }: EditorContext): FormField[] {
  const servers = lists['game-servers']
  const hasChildren = !!item && servers.some((server) => idOf(server.parentId) === item.id)
  return [
    nameField(),
    ENABLED,
    {
      name: 'code',
      label: '编码',
      description:
        '大写字母或数字，同一游戏内唯一，留空按名称生成，如 QQ登录为 QQDL；已有账号使用后不可修改',
    },
    {
      name: 'gameId',
      label: '所属游戏',
      type: 'select',
      required: true,
      options: entryChoices(lists.games, item?.gameId),
      disabled: !!fixedGameId,
    },
    {
      name: 'parentId',
      label: '所属大区',
      type: 'select',
      dependsOn: 'gameId',
      options: servers
        .filter((server) => server.enabled !== false && !server.parentId && server.id !== item?.id)
        .map((server) => ({
          value: String(server.id),
          label: entryName(server) ?? String(server.id),
          scope: idOf(server.gameId),
        })),
      description: '留空为大区；选择大区则为该大区下的服务器',
      disabled: hasChildren,
    },
  ]
}

function departmentFields({ item, lists }: EditorContext): FormField[] {
  const departments = lists.departments
  const parents = departments.map((entry) => ({
    id: String(entry.id),
    parentId: idOf(entry.parentId),
  }))
  const excluded = item ? descendantIds(parents, String(item.id)) : new Set<string>()
  return [
    nameField(),
    ENABLED,
    {
      name: 'parentId',
      label: '上级部门',
      type: 'select',
      options: departments
        .filter((entry) => entry.enabled !== false && !excluded.has(String(entry.id)))
        .map((entry) => ({ value: String(entry.id), label: entryName(entry) ?? entry.id })),
    },
  ]
}

function employeeFields({ item, lists, roles }: EditorContext): FormField[] {
  return [
    { name: 'displayName', label: '员工姓名', required: true },
    ENABLED,
    {
      name: 'departmentId',
      label: '所属部门',
      type: 'select',
      required: true,
      options: entryChoices(lists.departments, item?.departmentId),
    },
    { name: 'username', label: '登录账号', required: true },
    item
      ? { name: 'password', label: '新密码（留空保持）', type: 'password' }
      : { name: 'password', label: '登录密码', type: 'password', required: true },
    {
      name: 'roles',
      label: '角色',
      type: 'multi_select',
      initialValue: [],
      options: roles.map((role) => ({
        value: role.id,
        label: role.enabled === false ? `${role.name}${DISABLED_SUFFIX}` : role.name,
        disabled: role.enabled === false,
      })),
    },
  ]
}

/** The form fields of a kind, in their order. */
export function editorFields(context: EditorContext): FormField[] {
  switch (context.kind) {
    case 'games':
      return gameFields()
    case 'game-servers':
      return serverFields(context)
    case 'departments':
      return departmentFields(context)
    case 'employees':
      return employeeFields(context)
  }
}

/** The values an opening starts with: the record's, or the defaults of a new one. */
export function editorInitial(
  context: EditorContext,
  fields: readonly FormField[],
  defaults: FormValues = {},
): FormValues {
  const { item, fixedGameId } = context
  const values: FormValues = item ? { ...item } : { enabled: true, ...defaults }
  if (context.kind === 'employees') {
    values.displayName = item ? (entryName(item) ?? '') : (values.displayName ?? '')
    values.password = ''
  }
  if (fixedGameId) values.gameId = fixedGameId
  // An empty reference is no choice at all.
  for (const field of fields) {
    if (fieldType(field) !== 'select') continue
    values[field.name] = idOf(values[field.name]) || NO_CHOICE
  }
  return values
}

const choice = (value: unknown) => (value === NO_CHOICE ? '' : idOf(value))

/** The body sent for the collected form values (and a game's pictures and settings). */
export function editorBody(
  context: EditorContext,
  values: FormValues,
  extras?: GameExtras,
): Record<string, unknown> {
  const { kind, item } = context
  const common = { name: text(values.name), enabled: values.enabled === true }
  switch (kind) {
    case 'games':
      return {
        ...common,
        code: text(values.code),
        vendor: text(values.vendor),
        iconUrl: extras?.iconUrl ?? '',
        coverUrl: extras?.coverUrl ?? '',
        fieldSettings: extras?.fieldSettings ?? {},
      }
    case 'game-servers': {
      const body: Record<string, unknown> = {
        ...common,
        code: text(values.code),
        gameId: context.fixedGameId || choice(values.gameId),
        // A locked region (it has servers) keeps its place.
        parentId: 'parentId' in values ? choice(values.parentId) : idOf(item?.parentId),
      }
      if (!item) body.selectable = true
      return body
    }
    case 'departments':
      return { ...common, parentId: choice(values.parentId) }
    case 'employees': {
      const body: Record<string, unknown> = {
        displayName: text(values.displayName),
        enabled: values.enabled === true,
        departmentId: choice(values.departmentId),
        username: text(values.username),
        roles: Array.isArray(values.roles) ? values.roles.map(String) : [],
      }
      // An edited employee without a new password keeps the old one.
      const password = typeof values.password === 'string' ? values.password : ''
      if (password !== '') body.password = password
      return body
    }
  }
}

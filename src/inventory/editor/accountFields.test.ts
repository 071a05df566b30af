import { describe, expect, it } from 'vitest'
import type { GameAccount } from '@/inventory/accounts/types'
import { NO_CHOICE } from '@/inventory/form'
import { accountBody, accountFields, serverPath, type EditorCatalog } from './accountFields'

const catalog: EditorCatalog = {
  games: [
    {
      id: 'g1',
      name: '王者荣耀',
      enabled: true,
      accountTypes: [
        { code: 'B', name: '安卓微信', enabled: true, sortOrder: 2 },
        { code: 'A', name: '安卓QQ', enabled: true, sortOrder: 1 },
        { code: 'X', name: '旧类型', enabled: false },
      ],
    },
    { id: 'g2', name: '无区服', enabled: true, accountTypes: [{ code: 'Z', enabled: false }] },
  ],
  servers: [
    { id: 'r1', gameId: 'g1', name: 'QQ区', enabled: true, selectable: false },
    { id: 's1', gameId: 'g1', parentId: 'r1', name: '一区', enabled: true, selectable: true },
    { id: 'old', gameId: 'g2', name: '旧区', enabled: false, selectable: true },
  ],
  employees: [],
  dictionary: [],
}

const account = (extra: Partial<GameAccount>): GameAccount => ({
  id: 'a1',
  number: 'A1',
  version: 3,
  gameId: 'g1',
  status: '待上架',
  accountStatus: '正常',
  ...extra,
})

const field = (fields: ReturnType<typeof accountFields>, name: string) =>
  fields.find((entry) => entry.name === name)

describe('the fields of the account form', () => {
  it('offers enabled account types in order and requires one only when the game has any', () => {
    const withTypes = accountFields({ catalog, mode: 'create', gameId: 'g1', showCost: true })
    expect(field(withTypes, 'accountType')?.options?.map((option) => option.label)).toEqual([
      '安卓QQ',
      '安卓微信',
    ])
    expect(field(withTypes, 'accountType')?.required).toBe(true)
    const without = accountFields({ catalog, mode: 'create', gameId: 'g2', showCost: true })
    expect(field(without, 'accountType')?.required).toBe(false)
  })

  it('shows "区服" only with selectable servers or the account’s own server of that game', () => {
    const g1 = accountFields({ catalog, mode: 'create', gameId: 'g1', showCost: true })
    expect(field(g1, 'serverId')?.options).toEqual([{ value: 's1', label: 'QQ区 / 一区' }])
    expect(
      field(accountFields({ catalog, mode: 'create', gameId: 'g2', showCost: true }), 'serverId'),
    ).toBeUndefined()
    const own = accountFields({
      catalog,
      mode: 'edit',
      gameId: 'g2',
      account: account({ gameId: 'g2', serverId: 'old' }),
      showCost: true,
    })
    expect(field(own, 'serverId')?.options).toEqual([{ value: 'old', label: '旧区（已停用）' }])
  })

  it('keeps a stored password without asking for it again, and hides the cost when editing without the right', () => {
    const create = accountFields({ catalog, mode: 'create', gameId: 'g1', showCost: false })
    expect(field(create, 'password')).toMatchObject({ label: '游戏密码', required: true })
    expect(field(create, 'costPrice')).toBeDefined()
    const edit = accountFields({
      catalog,
      mode: 'edit',
      gameId: 'g1',
      account: account({ hasPassword: true }),
      showCost: false,
    })
    expect(field(edit, 'password')).toMatchObject({
      label: '新密码（留空保持）',
      placeholder: '留空则不修改',
      required: false,
    })
    expect(field(edit, 'costPrice')).toBeUndefined()
  })

  it('names each server by its path and stops at a loop', () => {
    const loop = [
      { id: 'a', gameId: 'g', name: '甲', parentId: 'b' },
      { id: 'b', gameId: 'g', name: '乙', parentId: 'a' },
    ]
    expect(serverPath(loop, loop[0]!)).toBe('乙 / 甲')
  })
})

describe('the body the form sends', () => {
  it('sends changed attribute values only, tags as a list, no-choice as empty text', () => {
    const body = accountBody(
      {
        gameId: 'g1',
        accountType: NO_CHOICE,
        tagIds: null,
        attribute_same: ['x'],
        attribute_changed: 5,
        attribute_empty: null,
        recoveryPaidAt: '2026-11-25T14:30:00+08:00',
      },
      account({ gameAttributes: { same: ['x'], changed: 4 } }),
    )
    expect(body).toEqual({
      gameId: 'g1',
      accountType: '',
      tagIds: [],
      gameAttributes: { changed: 5 },
      recoveryPaidAt: '2026-11-25T06:30:00.000Z',
    })
  })
})

import { describe, expect, it } from 'vitest'
import type { LookupEntry, LookupKind } from '@/frame/list'
import { NO_CHOICE } from '@/inventory/form'
import { editorBody, editorFields, editorInitial, type EditorContext } from './editorFields'

function context(
  kind: EditorContext['kind'],
  lists: Partial<Record<LookupKind, LookupEntry[]>>,
  extra: Partial<EditorContext> = {},
): EditorContext {
  return {
    kind,
    roles: [],
    lists: {
      games: [],
      'game-servers': [],
      departments: [],
      employees: [],
      'dictionary-items': [],
      ...lists,
    },
    ...extra,
  }
}

const optionsOf = (ctx: EditorContext, name: string) =>
  editorFields(ctx)
    .find((field) => field.name === name)!
    .options!.map((option) => option.label)

describe('departments', () => {
  const departments = [
    { id: 'hq', name: '总部', enabled: true, parentId: '' },
    { id: 'sales', name: '销售部', enabled: true, parentId: 'hq' },
    { id: 'east', name: '华东组', enabled: true, parentId: 'sales' },
    { id: 'shop', name: '门店', enabled: true, parentId: 'east' },
    { id: 'old', name: '旧部门', enabled: false, parentId: 'hq' },
  ]

  it('never offers the department itself or one of its descendants as its parent', () => {
    const editing = context('departments', { departments }, { item: departments[1] })
    expect(optionsOf(editing, 'parentId')).toEqual(['总部'])
    expect(optionsOf(context('departments', { departments }), 'parentId')).toEqual([
      '总部',
      '销售部',
      '华东组',
      '门店',
    ])
  })
})

describe('game servers', () => {
  const games = [
    { id: 'g1', name: '王者荣耀', enabled: true },
    { id: 'g2', name: '旧游戏', enabled: false },
    { id: 'g3', name: '原神', enabled: true },
  ]
  const servers = [
    { id: 'r1', name: 'QQ区', gameId: 'g1', enabled: true, parentId: '' },
    { id: 'r2', name: '微信区', gameId: 'g1', enabled: false, parentId: '' },
    { id: 's1', name: '一服', gameId: 'g1', enabled: true, parentId: 'r1' },
  ]

  it('offers enabled games plus the current one, marked, and locks a region that has servers', () => {
    const region = context(
      'game-servers',
      { games, 'game-servers': servers },
      {
        item: { ...servers[0]!, gameId: 'g2' },
      },
    )
    const fields = editorFields(region)
    expect(optionsOf(region, 'gameId')).toEqual(['王者荣耀', '旧游戏（已停用）', '原神'])
    expect(fields.find((field) => field.name === 'parentId')!.disabled).toBe(true)
    expect(editorBody(region, { name: 'QQ区', enabled: true, gameId: 'g1' })).toEqual({
      name: 'QQ区',
      enabled: true,
      code: '',
      gameId: 'g1',
      parentId: '',
    })
  })

  it('makes a new server of a fixed game selectable, under an enabled region of that game', () => {
    const fresh = context('game-servers', { games, 'game-servers': servers }, { fixedGameId: 'g1' })
    const fields = editorFields(fresh)
    const regions = fields.find((field) => field.name === 'parentId')!.options!
    expect(regions.map((option) => [option.label, option.scope])).toEqual([['QQ区', 'g1']])
    expect(editorInitial(fresh, fields)).toMatchObject({ gameId: 'g1', parentId: NO_CHOICE })
    expect(
      editorBody(fresh, { name: ' 二服 ', enabled: true, code: '', gameId: 'g3', parentId: 'r1' }),
    ).toEqual({
      name: '二服',
      enabled: true,
      code: '',
      gameId: 'g1',
      parentId: 'r1',
      selectable: true,
    })
  })
})

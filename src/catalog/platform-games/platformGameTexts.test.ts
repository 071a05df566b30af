import { describe, expect, it } from 'vitest'
import type { SnapshotChange } from '@/catalog/api/gameConfigs'
import {
  changeContent,
  configLabels,
  orderChanges,
  panzhiIdError,
  pendingTotal,
  serverTree,
} from './platformGameTexts'

describe('snapshot server tree', () => {
  it('nests a server under the earlier one of its parent path, else makes it a root', () => {
    const tree = serverTree([
      { id: '1', label: '大区', path: ['华东'] },
      { id: '2', label: '服务器', path: ['华东', '一服'] },
      { id: '3', label: '服务器', path: ['华北', '二服'] },
      { id: '4', label: '服务器', path: ['华北'] },
    ])
    expect(tree.map((node) => node.key)).toEqual(['华东', '华北/二服', '华北'])
    expect(tree[0]!.children).toEqual([
      { key: '华东/一服', title: '一服', subtitle: '服务器 · ID 2', children: [] },
    ])
    expect(tree[1]!.title).toBe('二服')
  })
})

describe('change list', () => {
  const change = (id: string, status: string): SnapshotChange => ({
    id,
    kind: 'field-added',
    status,
  })

  it('shows the newest first with the pending ones ahead of all others', () => {
    const ordered = orderChanges([
      change('a', 'pending'),
      change('b', 'applied'),
      change('c', 'pending'),
      change('d', 'ignored'),
    ])
    expect(ordered.map((entry) => entry.id)).toEqual(['c', 'a', 'd', 'b'])
  })

  it.each([
    [{ before: '金币', after: '银币' }, '金币 → 银币'],
    [{ before: '金币' }, '金币'],
    [{ after: '银币' }, '银币'],
    [{}, ''],
  ])('writes the content of %j as %j', (sides, text) => {
    expect(changeContent({ ...change('x', 'pending'), ...sides })).toBe(text)
  })
})

it('names the configurations by platform and kind', () => {
  expect(configLabels(['pangxie:import', 'panzhi:publish', 'pangxie:publish'])).toBe(
    '螃蟹导入、盼之发布、螃蟹发布',
  )
})

it('adds the pending changes of every game and platform', () => {
  const entry = (pending: number) => ({ fields: 1, servers: 1, shots: 1, pending })
  const overview = {
    items: [
      { gameId: 'g1', gameName: '甲', platforms: { pangxie: entry(2), panzhi: entry(1) } },
      { gameId: 'g2', gameName: '乙', platforms: { pangxie: entry(4) } },
    ],
  }
  expect(pendingTotal(overview)).toBe(7)
})

it.each([
  ['12a', '盼之游戏 ID 只能是数字'],
  ['', ''],
  [' 123 ', ''],
])('checks the 盼之 id %j', (value, error) => {
  expect(panzhiIdError(value)).toBe(error)
})

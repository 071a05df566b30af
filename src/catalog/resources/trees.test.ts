import { describe, expect, it } from 'vitest'
import { descendantIds, flattenTree, nestTree, treeNodes, type ParentRecord } from './trees'

const flat = (records: ParentRecord[]) =>
  flattenTree(records).map(({ record, depth }) => `${depth}:${record.id}`)

describe('flattenTree', () => {
  it.each<[string, ParentRecord[], string[]]>([
    [
      'siblings by sortOrder (missing = 0), then id in numeric order',
      [
        { id: '10', parentId: '' },
        { id: '9' },
        { id: 'b', parentId: '9', sortOrder: 2 },
        { id: 'a', parentId: '9', sortOrder: 2 },
        { id: 'c', parentId: '9', sortOrder: -1 },
        { id: 'first', sortOrder: -5 },
      ],
      ['0:first', '0:9', '1:c', '1:a', '1:b', '0:10'],
    ],
    [
      'an orphan and a cycle still appear once, at the top level',
      [
        { id: 'root' },
        { id: 'kid', parentId: 'root' },
        { id: 'orphan', parentId: 'gone' },
        { id: 'x', parentId: 'y' },
        { id: 'y', parentId: 'x' },
        { id: 'self', parentId: 'self' },
      ],
      ['0:root', '1:kid', '0:orphan', '0:self', '0:x', '0:y'],
    ],
  ])('%s', (_, records, expected) => {
    expect(flat(records)).toEqual(expected)
  })
})

describe('nestTree and treeNodes', () => {
  it('put each entry under the last one a level up', () => {
    const records = [
      { id: 'a', name: '华东' },
      { id: 'a1', parentId: 'a', name: '上海' },
      { id: 'a11', parentId: 'a1', name: '浦东' },
      { id: 'b', name: '华北' },
      { id: 'a2', parentId: 'a', name: '杭州' },
    ]
    const nested = nestTree(flattenTree(records))
    expect(nested.map((entry) => entry.record.id)).toEqual(['a', 'b'])
    expect(treeNodes(records, (record) => record.name)[0]).toEqual({
      key: 'a',
      title: '华东',
      children: [
        { key: 'a1', title: '上海', children: [{ key: 'a11', title: '浦东', children: [] }] },
        { key: 'a2', title: '杭州', children: [] },
      ],
    })
  })
})

describe('descendantIds', () => {
  it('holds the record and everything below it, and ends on a cycle', () => {
    const records = [
      { id: 'hq' },
      { id: 'sales', parentId: 'hq' },
      { id: 'east', parentId: 'sales' },
      { id: 'shop', parentId: 'east' },
      { id: 'it', parentId: 'hq' },
      { id: 'p', parentId: 'q' },
      { id: 'q', parentId: 'p' },
    ]
    expect([...descendantIds(records, 'sales')].sort()).toEqual(['east', 'sales', 'shop'])
    expect([...descendantIds(records, 'p')].sort()).toEqual(['p', 'q'])
  })
})

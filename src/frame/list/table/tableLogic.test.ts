import { describe, expect, it } from 'vitest'
import { tableText } from '../tableText'
import { headerRows, stickyPlacements, visibleColumns } from './columns'
import { defaultCompare, nextSorting, rowComparator } from './compare'
import { pageList, pageSizeChoices } from './pages'
import { flattenRows } from './rows'

describe('defaultCompare', () => {
  it.each([
    [undefined, null, 0],
    [null, 'a', -1],
    [3, undefined, 1],
    [2, 10, -1],
    ['第2区', '第10区', -1],
    ['item-20', 'item-3', 1],
    ['阿', '阿', 0],
  ])('%j vs %j → sign %i', (a, b, sign) => {
    expect(Math.sign(defaultCompare(a, b))).toBe(sign)
  })

  it('sorts by a column path, descending reverses, a function sorter wins', () => {
    const rows = [{ s: { n: 'b9' } }, { s: { n: 'b10' } }, { s: {} }]
    const byPath = rowComparator(
      [{ id: 'n', desc: true }],
      [{ key: 'n', dataIndex: ['s', 'n'], sorter: true }],
    )
    expect([...rows].sort(byPath).map((row) => row.s.n)).toEqual(['b10', 'b9', undefined])
    const custom = rowComparator<{ v: number }>(
      [{ id: 'v', desc: false }],
      [{ key: 'v', sorter: (a, b) => b.v - a.v }],
    )
    expect([{ v: 1 }, { v: 2 }].sort(custom)).toEqual([{ v: 2 }, { v: 1 }])
    expect(rowComparator([{ id: 'x', desc: false }], [{ key: 'x' }])).toBeUndefined()
  })

  it('cycles unsorted → ascending → descending → unsorted, one column at a time', () => {
    expect(nextSorting([], 'a')).toEqual([{ id: 'a', desc: false }])
    expect(nextSorting([{ id: 'a', desc: false }], 'a')).toEqual([{ id: 'a', desc: true }])
    expect(nextSorting([{ id: 'a', desc: true }], 'a')).toEqual([])
    expect(nextSorting([{ id: 'b', desc: true }], 'a')).toEqual([{ id: 'a', desc: false }])
  })
})

describe('page list', () => {
  it.each([
    [1, 7, [1, 2, 3, 4, 5, 6, 7]],
    [4, 10, [1, 2, 3, 4, 5, '…', 10]],
    [5, 10, [1, '…', 4, 5, 6, '…', 10]],
    [7, 10, [1, '…', 6, 7, 8, 9, 10]],
    [1, 0, []],
  ])('page %i of %i', (current, count, expected) => {
    const shown = pageList(current, count).map((entry) => (typeof entry === 'number' ? entry : '…'))
    expect(shown).toEqual(expected)
  })

  it('offers the configured sizes plus the current one, ascending, without duplicates', () => {
    expect(pageSizeChoices([20, 50, 100], 30)).toEqual([20, 30, 50, 100])
    expect(pageSizeChoices([10, 20], 20)).toEqual([10, 20])
  })
})

describe('cells and columns', () => {
  it.each([
    [0, '0'],
    ['', '—'],
    [null, '—'],
    [[], '—'],
    ['a', 'a'],
  ])('cell text of %j is %s', (value, text) => expect(tableText(value)).toBe(text))

  const columns = [
    { key: 'name', width: 120 },
    {
      key: 'price',
      title: '价格',
      children: [
        { key: 'buy', width: 80 },
        { key: 'sell', width: 80 },
      ],
    },
    { key: 'note', width: 200 },
    { key: 'actions', width: 90 },
  ]

  it('drops hidden columns and empty groups, and spans header rows', () => {
    expect(visibleColumns(columns, { buy: false, sell: false }).map((c) => c.key)).toEqual([
      'name',
      'note',
      'actions',
    ])
    const rows = headerRows(columns)
    expect(
      rows.map((row) => row.map((cell) => `${cell.column.key}:${cell.colSpan}x${cell.rowSpan}`)),
    ).toEqual([
      ['name:1x2', 'price:2x1', 'note:1x2', 'actions:1x2'],
      ['buy:1x1', 'sell:1x1'],
    ])
  })

  it('offsets left-sticky columns by earlier widths and utility columns; actions stick right', () => {
    const leaves = [columns[0], ...columns[1].children!, columns[2], columns[3]]
    const placements = stickyPlacements(leaves, { left: ['name', 'sell'], right: ['note'] }, 2)
    expect(Object.fromEntries(placements)).toEqual({
      name: { side: 'left', offset: 80 },
      sell: { side: 'left', offset: 280 },
      actions: { side: 'right', offset: 0 },
      note: { side: 'right', offset: 90 },
    })
  })

  it('follows expanded rows by their sorted children with depths', () => {
    type Node = { id: string; children?: Node[] }
    const rows: Node[] = [
      { id: 'a', children: [{ id: 'a2' }, { id: 'a1', children: [{ id: 'x' }] }] },
      { id: 'b' },
    ]
    const entries = flattenRows(rows, {
      rowKey: (row) => row.id,
      expanded: { a: true },
      getChildren: (row) => row.children,
      compare: (p, q) => p.id.localeCompare(q.id),
    })
    expect(entries.map((e) => `${e.key}@${e.depth}${e.expandable ? '+' : ''}`)).toEqual([
      'a@0+',
      'a1@1+',
      'a2@1',
      'b@0',
    ])
  })
})

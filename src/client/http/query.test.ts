import { describe, expect, it } from 'vitest'
import { encodeQuery, type QueryParams } from './query'

describe('encodeQuery', () => {
  it.each<[string, QueryParams, string]>([
    [
      'lists with [] names, null left out',
      { page: 1, status: ['a', 'b'], keyword: null },
      'page=1&status%5B%5D=a&status%5B%5D=b',
    ],
    ['object order kept', { z: 1, a: 2, m: 3 }, 'z=1&a=2&m=3'],
    [
      'absent members and null list elements left out',
      { a: undefined, s: ['x', null, 'y'] },
      's%5B%5D=x&s%5B%5D=y',
    ],
    ['empty list gives nothing', { tags: [] }, ''],
    [
      'nested objects',
      { attribute: { rank: 'S', level: { min: 3 } } },
      'attribute%5Brank%5D=S&attribute%5Blevel%5D%5Bmin%5D=3',
    ],
    ['booleans', { includeDeleted: true, active: false }, 'includeDeleted=true&active=false'],
    [
      'dates as ISO UTC',
      { from: new Date(Date.UTC(2024, 0, 2, 3, 4, 5)) },
      'from=2024-01-02T03:04:05.000Z',
    ],
    ['kept characters and space', { q: 'a:b$c,d e' }, 'q=a:b$c,d+e'],
    ['reserved characters encoded', { q: '&=?/#+%' }, 'q=%26%3D%3F%2F%23%2B%25'],
    ['Chinese text', { q: '账号' }, 'q=%E8%B4%A6%E5%8F%B7'],
    ['empty text kept', { q: '' }, 'q='],
    [
      'pre-built pairs sent as given',
      [
        ['b', '1'],
        ['a', 'x y'],
        ['b', '2'],
      ],
      'b=1&a=x+y&b=2',
    ],
  ])('%s', (_, params, expected) => {
    expect(encodeQuery(params)).toBe(expected)
  })
})

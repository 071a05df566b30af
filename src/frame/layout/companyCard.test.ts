import { describe, expect, it } from 'vitest'
import { brandName, companyCardLines } from './companyCard'

describe('company brand', () => {
  it.each<[string, Parameters<typeof brandName>[0], string]>([
    ['the short name first', { shortName: '星河', name: '星河游戏有限公司' }, '星河'],
    ['else the name', { shortName: ' ', name: '星河游戏有限公司' }, '星河游戏有限公司'],
    ['else the platform name', undefined, '平台'],
  ])('shows %s', (_, company, expected) => {
    expect(brandName(company, '平台')).toBe(expected)
  })

  it('lists only the card lines that have a value, in order', () => {
    const lines = companyCardLines({
      shortName: '星河',
      contact: '',
      phone: '138',
      address: '杭州',
    })
    expect(lines.map((line) => `${line.label}:${line.value}`)).toEqual([
      '公司简称:星河',
      '联系电话:138',
      '地址:杭州',
    ])
  })
})

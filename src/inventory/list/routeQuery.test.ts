import { describe, expect, it } from 'vitest'
import { inferTab, queryFilters, readRoute, rewrittenQuery } from './routeQuery'
import { permittedTabs, resolveTab } from './tabs'

describe('route adoption', () => {
  it.each([
    ['only 问题号 opens recovery', { accountStatus: '问题号' }, 'recovery'],
    ['statuses within manage open manage', { statuses: '待上架,已上架' }, 'manage'],
    ['a sold status opens recovery', { statuses: '已售出' }, 'recovery'],
    ['a single status of manage', { status: '待上架', accountStatus: '正常' }, 'manage'],
    ['no statuses means manage', { q: 'abc' }, 'manage'],
    ['an explicit tab wins', { tab: 'recovery', status: '待上架' }, 'recovery'],
    ['an unknown tab means manage', { tab: 'weird' }, 'manage'],
  ])('%s', (_name, query, tab) => {
    expect(readRoute(query).tab).toBe(tab)
  })

  it('takes only adoptable keys with text, attribute keys included', () => {
    expect(
      queryFilters({
        q: 'x',
        minPrice: '',
        'attribute.a-1': 'true',
        'attribute.bad id': '1',
        afterSale: '1',
        page: '3',
        gameId: ['g1', 'g2'],
      }),
    ).toEqual({ q: 'x', 'attribute.a-1': 'true', gameId: 'g1' })
  })

  it('rewrites a filtered link to the tab and the account only', () => {
    const query = { accountStatus: '问题号', accountId: 'a1' }
    const adoption = readRoute(query)
    expect(adoption.filters).toEqual({ accountStatus: '问题号' })
    expect(rewrittenQuery(query, adoption, 'recovery')).toEqual({
      accountId: 'a1',
      tab: 'recovery',
    })
  })

  it('rewrites a tab the user may not see, and leaves a plain visit alone', () => {
    const tabs = permittedTabs(() => false)
    const query = { tab: 'recovery' }
    const adoption = readRoute(query)
    const chosen = resolveTab(adoption.tab!, tabs)
    expect(chosen).toBe('manage')
    expect(rewrittenQuery(query, adoption, chosen)).toEqual({ tab: 'manage' })
    expect(rewrittenQuery({}, readRoute({}), 'manage')).toBeNull()
    expect(rewrittenQuery({ tab: 'manage' }, readRoute({ tab: 'manage' }), 'manage')).toBeNull()
  })

  it('infers from the single status when no list is given', () => {
    expect(inferTab({ status: '售后中' })).toBe('recovery')
  })
})

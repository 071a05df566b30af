import { describe, expect, it } from 'vitest'
import {
  FEATURES,
  composeFeatures,
  defineFeature,
  placeholderScreen,
  type BusinessScreen,
  type Feature,
} from '.'

const screen: BusinessScreen = { policy: { tenant: 'account.view' }, screen: placeholderScreen }
const page = (path: string, sort: number, hub: 'organization' | 'personal' = 'organization') => ({
  hub,
  path,
  title: path,
  workspaces: ['tenant'] as const,
  policy: {},
  sort,
})

describe('feature composition', () => {
  it('collects every feature folder: menus with their screens, settings pages in hub order', () => {
    const accounts = FEATURES.menu.find((entry) => entry.id === 'tenant.accounts')
    expect(accounts).toMatchObject({ path: '/accounts', component: 'accounts', icon: 'box' })
    expect(FEATURES.screens.accounts?.policy).toEqual({ tenant: 'account.view' })
    for (const entry of FEATURES.menu.filter((item) => item.type === 'item')) {
      expect(FEATURES.screens[entry.component!], entry.id).toBeDefined()
    }
    // Pages come from several folders and still form each hub's tabs in order.
    expect(FEATURES.settingsPages.map((entry) => entry.title)).toEqual([
      '公司信息',
      '部门与员工',
      '用户管理',
      '角色管理',
      '业务配置',
      '业务字典',
      '平台设置',
      '全局设置',
      'API 密钥',
      '选号页',
      '报表推送',
      '我的资料',
      '安全',
      '登录记录',
    ])
  })

  it('keeps screens, pages and routes still to be built out of what it offers', () => {
    const built = () => Promise.resolve({ default: {} })
    const composed = composeFeatures([
      defineFeature({
        menu: [
          ['ready', 'tenant', '', 'item', '已完成', '/ready', 'ready', 1],
          ['later', 'tenant', '', 'item', '待完成', '/later', 'later', 2],
        ],
        screens: {
          ready: { policy: { tenant: 'account.view' }, screen: built },
          later: { policy: { tenant: 'account.view' }, screen: placeholderScreen },
        },
        settingsPages: [{ ...page('/page-ready', 1), screen: built }, page('/page-later', 2)],
        frameRoutes: [
          { path: 'frame-ready', component: built },
          { path: 'frame-later', component: placeholderScreen },
          { path: 'frame-old', redirect: '/ready' },
        ],
        routes: [{ path: '/outside-later', component: placeholderScreen }],
      }),
    ])
    // Menu entries and keys stay (their paths remain taken); the screens are gone.
    expect(composed.menu.map((entry) => entry.id)).toEqual(['tenant.ready', 'tenant.later'])
    expect(composed.screens.ready.screen).toBe(built)
    expect(composed.screens.later).toEqual({ policy: { tenant: 'account.view' } })
    expect(composed.settingsPages.map((entry) => [entry.path, entry.screen])).toEqual([
      ['/page-ready', built],
      ['/page-later', undefined],
    ])
    expect(composed.frameRoutes.map((route) => route.path)).toEqual(['frame-ready', 'frame-old'])
    expect(composed.routes).toEqual([])
  })

  it('orders settings pages by hub, then by their place in it, whatever the folder order', () => {
    const composed = composeFeatures([
      defineFeature({ settingsPages: [page('/b', 2), page('/me', 1, 'personal')] }),
      defineFeature({ settingsPages: [page('/a', 1)] }),
    ])
    expect(composed.settingsPages.map((entry) => entry.path)).toEqual(['/a', '/b', '/me'])
    expect(composed.settingsPages[0]).not.toHaveProperty('sort')
  })

  it('puts each header control in its place, from whichever folder brings it', () => {
    const bell = { name: 'NotificationBell' }
    const search = { name: 'GlobalSearch' }
    const composed = composeFeatures([
      defineFeature({ headerItems: [{ slot: 'notifications', component: bell }] }),
      defineFeature({}),
      defineFeature({ headerItems: [{ slot: 'search', component: search }] }),
    ])
    expect(composed.headerItems.map((item) => [item.slot, item.component])).toEqual([
      ['notifications', bell],
      ['search', search],
    ])
    // The frame's own composition places the login machine's button.
    expect(FEATURES.headerItems.map((item) => item.slot)).toContain('agent-status')
  })

  it.each<[string, Feature[], string]>([
    [
      'the same menu entry in two folders',
      [
        { menu: [['x', 'tenant', '', 'group', 'X', '', '', 1]] },
        { menu: [['x', 'tenant', '', 'group', 'Y', '', '', 2]] },
      ],
      'menu entry declared twice: tenant.x',
    ],
    [
      'the same screen key in two folders',
      [{ screens: { a: screen } }, { screens: { a: screen } }],
      'screen declared twice: a',
    ],
    [
      'a settings page on a menu path',
      [
        { menu: [['a', 'tenant', '', 'item', 'A', '/a', 'a', 1]], screens: { a: screen } },
        { settingsPages: [page('/a', 1)] },
      ],
      'path declared twice: /a',
    ],
    [
      'a menu item without its screen',
      [{ menu: [['a', 'tenant', '', 'item', 'A', '/a', 'missing', 1]] }],
      'menu entry tenant.a names an unknown screen missing',
    ],
    [
      'a parent of another workspace',
      [
        {
          menu: [
            ['g', 'platform', '', 'group', 'G', '', '', 1],
            ['a', 'tenant', 'g', 'item', 'A', '/a', 'a', 1],
          ],
          screens: { a: screen },
        },
      ],
      'menu entry tenant.a names an unknown parent tenant.g',
    ],
    [
      'two controls for one header place',
      [
        { headerItems: [{ slot: 'agent-status', component: {} }] },
        { headerItems: [{ slot: 'agent-status', component: {} }] },
      ],
      'header slot declared twice: agent-status',
    ],
  ])('refuses %s', (_name, features, message) => {
    expect(() => composeFeatures(features)).toThrow(message)
  })
})

import { beforeEach, describe, expect, it, vi } from 'vitest'
import { defineComponent, h, nextTick } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { createMemoryHistory, createRouter, RouterView, type Router } from 'vue-router'
import { mount } from '@vue/test-utils'
import { registerMenus, routes } from '@/router'
import { resetBootstrapWiring, useIdentityStore, type Identity } from '@/client/session'
import type { MenuEntry } from './menuTable'
import { buildMenuTree, filterMenuTree, type NavNode } from './tree'
import { APP_NAV_OUTSIDE_FRAME, provideAppNav, useAppNav, type AppNav } from './useAppNav'
import { badgeText } from './badge'

// The frame's mechanics are exercised on the whole menu table: here every screen still to be
// built counts as built (and shows the placeholder).
vi.mock('@/frame/features/defineFeature', async (original) => ({
  ...(await original<typeof import('@/frame/features/defineFeature')>()),
  isBuilt: () => true,
}))
// The navigation is under test here, not the screens it leads to (a real screen would still be
// loading when a test ends).
vi.mock('@/inventory/list/AccountsView.vue', () => ({
  default: defineComponent(() => () => h('section', 'accounts')),
}))
vi.mock('@/stores/channels/StoresView.vue', () => ({
  default: defineComponent(() => () => h('section', 'stores')),
}))
vi.mock('@/stores/tasks/TasksView.vue', () => ({
  default: defineComponent(() => () => h('section', 'tasks')),
}))
// Nor the frame's own tools, which load on their own after the test would have ended.
vi.mock('@/inventory/editor/GlobalAccountEntry.vue', () => ({
  __esModule: true,
  default: defineComponent(() => () => null),
}))
vi.mock('@/stores/tasks/TaskCenterHost.vue', () => ({
  __esModule: true,
  default: defineComponent(() => () => null),
}))

const platformWith = (...permissions: string[]): Identity => ({
  username: 'op',
  isAdmin: false,
  roles: [],
  workspace: 'platform',
  permissions,
})
const tenantWith = (...permissions: string[]): Identity => ({
  username: 'clerk',
  isAdmin: false,
  roles: [],
  workspace: 'tenant',
  permissions,
})

/** The tree as an outline: labels, with children and tabs in brackets. */
function outline(nodes: readonly NavNode[]): unknown[] {
  return nodes.map((node) => {
    if (node.kind === 'separator') return '—'
    if (node.kind === 'item') {
      return node.tabs ? [`${node.label} ${node.path}`, node.tabs.map((t) => t.label)] : node.label
    }
    return [node.label, outline(node.children)]
  })
}

async function frameNav(
  identity: Identity,
  path: string,
): Promise<{ nav: AppNav; router: Router }> {
  setActivePinia(createPinia())
  resetBootstrapWiring()
  useIdentityStore().setIdentity(identity)
  const router = createRouter({ history: createMemoryHistory(), routes })
  registerMenus(router, identity)
  await router.push(path)
  let nav!: AppNav
  const Frame = defineComponent(() => {
    nav = provideAppNav()
    return () => h(RouterView)
  })
  mount(Frame, { global: { plugins: [router] } })
  return { nav, router }
}

beforeEach(() => {
  setActivePinia(createPinia())
})

describe('navigation tree', () => {
  it.each<[string, Identity, unknown[]]>([
    [
      'a log reader',
      platformWith('platform.operation-logs.view'),
      [
        [
          '系统',
          [['运维日志', ['操作日志', '平台风控', '通信日志', '任务步骤', '同步明细', '店铺会话']]],
        ],
        '个人中心',
      ],
    ],
    [
      'a selection viewer',
      tenantWith('selection.view'),
      [['选号管理 /selection/entries', ['访问入口', '访问统计']], '个人中心'],
    ],
    [
      'a catalogue viewer sees the tab set with its one tab',
      platformWith('platform.catalog.view', 'platform.users.view'),
      [['平台资料', [['游戏管理 /game-servers', ['游戏区服']]]], '组织管理', '个人中心'],
    ],
    [
      'a tenant clerk',
      tenantWith('account.view', 'dashboard.view', 'company.view'),
      ['工作台', '账号管理', '任务中心', '组织管理', '系统设置', '个人中心'],
    ],
  ])('%s', async (_, identity, expected) => {
    const { nav } = await frameNav(identity, '/settings/profile')
    expect(outline(nav.menuTree.value)).toEqual(expected)
  })

  it('gives each hub item the first page of its hub the identity may visit', async () => {
    const { nav } = await frameNav(tenantWith('departments.view', 'dictionary-items.view'), '/')
    const hubs = nav.menuTree.value.filter((node) => node.id.startsWith('hub:'))
    expect(hubs.map((node) => node.kind === 'item' && [node.id, node.path])).toEqual([
      ['hub:organization', '/organization'],
      ['hub:system', '/settings/dictionaries'],
      ['hub:personal', '/settings/profile'],
    ])
  })

  const entry = (
    key: string,
    type: MenuEntry['type'],
    parent = '',
    sort = 0,
    path?: string,
  ): MenuEntry => ({
    id: `tenant.${key}`,
    workspace: 'tenant',
    parentId: parent ? `tenant.${parent}` : '',
    type,
    label: key,
    sort,
    ...(path ? { path } : {}),
  })

  it('orders by sort then id and drops combinations that do not nest', () => {
    const tree = buildMenuTree([
      entry('b', 'item', '', 1, '/b'),
      entry('a', 'item', '', 1, '/a'),
      entry('first', 'item', '', 0, '/first'),
      entry('group', 'group', '', 2),
      entry('sub', 'submenu', 'group', 1),
      entry('deep', 'item', 'sub', 1, '/deep'),
      entry('group-in-sub', 'group', 'sub', 2),
      entry('sub-in-sub', 'submenu', 'sub', 3),
      entry('item-under-item', 'item', 'a', 1, '/x'),
      entry('empty-tabs', 'tabs', '', 3),
      entry('tab-in-group', 'tabs', 'group', 4),
    ])
    expect(outline(tree)).toEqual([
      'first',
      'a',
      'b',
      [
        'group',
        [
          ['sub', ['deep']],
          ['tab-in-group ', []],
        ],
      ],
      ['empty-tabs ', []],
    ])
  })

  it('keeps a separator only between kept nodes', () => {
    const tree = buildMenuTree([
      entry('lead', 'separator', '', 0),
      entry('a', 'item', '', 1, '/a'),
      entry('s1', 'separator', '', 2),
      entry('hidden', 'item', '', 3, '/hidden'),
      entry('s2', 'separator', '', 4),
      entry('b', 'item', '', 5, '/b'),
      entry('tail', 'separator', '', 6),
      entry('gone', 'item', '', 7, '/hidden'),
    ])
    const kept = filterMenuTree(tree, (path) => path !== '/hidden')
    expect(outline(kept)).toEqual(['a', '—', 'b'])
  })
})

describe('active entry', () => {
  it.each<[string, Identity, string, string[]]>([
    [
      'a tab set on its second tab',
      tenantWith('selection.view'),
      '/selection/stats',
      ['/selection/entries'],
    ],
    [
      'a tab set on its first tab',
      tenantWith('selection.view'),
      '/selection/entries',
      ['/selection/entries'],
    ],
    ['a plain item', tenantWith('account.view'), '/accounts', ['/accounts']],
    ['an item by its old spelling', tenantWith('account.view'), '/Accounts/', ['/accounts']],
    [
      'the hub of a settings page',
      tenantWith('account.view'),
      '/settings/security',
      ['/settings/profile'],
    ],
  ])('%s', async (_, identity, path, expected) => {
    const { nav } = await frameNav(identity, path)
    const paths = ['/accounts', '/selection/entries', '/selection/stats', '/settings/profile']
    expect(paths.filter((p) => nav.isActive(p))).toEqual(expected)
  })

  it('opens the submenu holding the current page when the route changes', async () => {
    const { nav, router } = await frameNav(
      platformWith('platform.operation-logs.view'),
      '/settings/profile',
    )
    expect(nav.openMenus['platform.ops-group']).toBeUndefined()
    await router.push('/logs/task-steps')
    await nextTick()
    expect(nav.openMenus['platform.ops-group']).toBe(true)
  })

  it('refuses to work outside the frame', () => {
    const Lost = defineComponent(() => {
      useAppNav()
      return () => null
    })
    expect(() => mount(Lost)).toThrow(APP_NAV_OUTSIDE_FRAME)
  })
})

it.each([
  [0, '0'],
  [99, '99'],
  [100, '99+'],
  [150, '99+'],
])('a count of %i shows as %s', (count, text) => {
  expect(badgeText(count)).toBe(text)
})

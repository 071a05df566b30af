import { describe, expect, it } from 'vitest'
import {
  boxDisabled,
  boxState,
  catalogGroups,
  platformCatalogGroups,
  toggleItems,
  withPermissionDependencies,
  type CatalogItem,
  type CatalogSection,
} from './permissionMatrix'

const view: CatalogItem = { id: 'account.view', label: '查看' }
const edit: CatalogItem = { id: 'account.edit', label: '编辑' }
const locked: CatalogItem = { id: 'account.delete', label: '删除', disabled: true }
const lockedToo: CatalogItem = { id: 'account.export', label: '导出', disabled: true }

describe('box state', () => {
  it.each([
    ['nothing held', [view, edit], [], 'clear'],
    ['some held', [view, edit], ['account.view'], 'mixed'],
    ['all held', [view, edit], ['account.view', 'account.edit'], 'checked'],
    ['disabled items do not count', [view, locked], ['account.view'], 'checked'],
    ['a held disabled item alone is no tick', [view, locked], ['account.delete'], 'clear'],
    ['all disabled: judged on all', [locked, lockedToo], ['account.delete'], 'mixed'],
    ['all disabled and held', [locked, lockedToo], ['account.delete', 'account.export'], 'checked'],
    ['a key twice counts once', [view, { ...view, label: '又一个' }], ['account.view'], 'checked'],
    ['no items', [], ['account.view'], 'clear'],
  ] as const)('%s', (_case, items, set, state) => {
    expect(boxState(items, new Set(set))).toBe(state)
  })

  it.each([
    ['an enabled item', [view, locked], false, false],
    ['only disabled items', [locked, lockedToo], false, true],
    ['a disabled matrix', [view], true, true],
    ['no items', [], false, true],
  ] as const)('a box over %s: disabled %s→%s', (_case, items, matrix, disabled) => {
    expect(boxDisabled(items, matrix)).toBe(disabled)
  })
})

describe('toggling', () => {
  const items = [view, edit, locked]
  it.each([
    [
      'tick adds the enabled keys, a disabled one stays out',
      [],
      true,
      ['account.view', 'account.edit'],
    ],
    [
      'tick keeps a held disabled key',
      ['account.delete'],
      true,
      ['account.delete', 'account.view', 'account.edit'],
    ],
    [
      'untick removes the enabled keys only',
      ['account.view', 'account.delete', 'x.y'],
      false,
      ['account.delete', 'x.y'],
    ],
    ['no duplicates', ['account.view', 'account.view'], true, ['account.view', 'account.edit']],
  ] as const)('%s', (_case, set, tick, next) => {
    expect(toggleItems(items, set, tick)).toEqual(next)
  })
})

describe('dependency of the dashboard on the inventory view', () => {
  it.each([
    [
      'ticking the dashboard ticks the inventory view',
      ['dashboard.view'],
      true,
      ['dashboard.view', 'account.view'],
    ],
    [
      'unticking the inventory view unticks the dashboard',
      ['dashboard.view', 'x.y'],
      false,
      ['x.y'],
    ],
    [
      'unticking the dashboard leaves the inventory view',
      ['account.view'],
      false,
      ['account.view'],
    ],
    [
      'a held dashboard without the view gains it on a tick elsewhere',
      ['dashboard.view', 'x.y'],
      true,
      ['dashboard.view', 'x.y', 'account.view'],
    ],
    ['other keys are left alone', ['x.y'], false, ['x.y']],
  ] as const)('%s', (_case, set, ticked, next) => {
    expect(withPermissionDependencies(set, ticked)).toEqual(next)
  })
})

describe('groups', () => {
  const page = (id: string, extra: object = {}) => ({ id, title: id, items: [], ...extra })

  it('joins pages by group id across sections, others by section, in order of first page', () => {
    const catalog: CatalogSection[] = [
      {
        title: '库存',
        pages: [
          page('accounts'),
          page('reports', { groupId: 'data', groupTitle: '数据' }),
          page('stats'),
        ],
      },
      {
        title: '设置',
        pages: [
          page('roles', { groupId: 'org' }),
          page('exports', { groupId: 'data', groupTitle: '不采用' }),
        ],
      },
    ]
    expect(
      catalogGroups(catalog).map((group) => [group.id, group.title, group.pages.map((p) => p.id)]),
    ).toEqual([
      ['catalog:0', '库存', ['accounts', 'stats']],
      ['data', '数据', ['reports', 'exports']],
      ['org', '设置', ['roles']],
    ])
  })

  it('wraps a platform catalogue as one section and disables what the operator may not grant', () => {
    const groups = platformCatalogGroups([
      {
        id: 'tenants',
        title: '租户管理',
        items: [
          { id: 'platform.tenants.view', label: '查看' },
          { id: 'platform.tenants.delete', label: '删除', superOnly: true },
          { id: 'platform.tenants.edit', label: '编辑', disabled: true },
        ],
      },
      {
        id: 'logs',
        title: '操作日志',
        disabled: true,
        items: [{ id: 'platform.operation-logs.view', label: '查看' }],
      },
    ])
    expect(groups.map((group) => [group.id, group.title])).toEqual([['catalog:0', '平台功能']])
    expect(groups[0].pages.flatMap((p) => p.items.map((item) => [item.id, item.disabled]))).toEqual(
      [
        ['platform.tenants.view', false],
        ['platform.tenants.delete', true],
        ['platform.tenants.edit', true],
        ['platform.operation-logs.view', true],
      ],
    )
  })
})

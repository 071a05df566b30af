import { afterEach, describe, expect, it } from 'vitest'
import { cleanup, render, screen, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { ref } from 'vue'
import PermissionMatrix from './PermissionMatrix.vue'
import TooltipProvider from './TooltipProvider.vue'
import type { MatrixGroup } from './permissionMatrix'

afterEach(cleanup)

const GROUPS: MatrixGroup[] = [
  {
    id: 'inventory',
    title: '库存管理',
    pages: [
      {
        id: 'accounts',
        title: '账号库存',
        items: [
          { id: 'account.view', label: '查看' },
          { id: 'account.edit', label: '编辑' },
          { id: 'account.delete', label: '删除', disabled: true },
        ],
      },
      {
        id: 'dashboard',
        title: '工作台',
        disabled: true,
        items: [{ id: 'dashboard.view', label: '查看', disabled: true }],
      },
    ],
  },
]

function renderMatrix(initial: string[], disabled = false) {
  const set = ref(initial)
  const changes: [string[], boolean][] = []
  render({
    components: { PermissionMatrix, TooltipProvider },
    setup: () => ({
      set,
      groups: GROUPS,
      disabled,
      onChange: (next: string[], ticked: boolean) => changes.push([next, ticked]),
    }),
    template: `<TooltipProvider><PermissionMatrix v-model="set" :groups="groups" :disabled="disabled" @change="onChange" /></TooltipProvider>`,
  })
  return { set, changes }
}

function box(name: string, row?: string) {
  const scope = row ? within(screen.getByRole('row', { name: row })) : screen
  return scope.getByRole('checkbox', { name })
}

function disabled(element: HTMLElement): boolean {
  return (element as HTMLButtonElement).disabled
}

describe('PermissionMatrix', () => {
  it('draws the header, the tri-state boxes and the disabled ones', () => {
    renderMatrix(['account.view', 'dashboard.view'])
    expect(screen.getByRole('columnheader', { name: '菜单' }).getAttribute('colspan')).toBe('2')
    screen.getByRole('columnheader', { name: '操作权限' })
    screen.getByRole('button', {
      name: '勾选分组或菜单可批量选择；操作权限需同时授予对应页面的查看权限',
    })
    expect(box('全选权限').getAttribute('aria-checked')).toBe('mixed')
    expect(box('库存管理').getAttribute('aria-checked')).toBe('mixed')
    expect(box('账号库存').getAttribute('aria-checked')).toBe('mixed')
    // All its items disabled: the page box is disabled and shows the state of all of them.
    expect(disabled(box('工作台'))).toBe(true)
    expect(box('工作台').getAttribute('aria-checked')).toBe('true')
    expect(disabled(box('删除', '账号库存'))).toBe(true)
    expect(disabled(box('编辑', '账号库存'))).toBe(false)
  })

  it('ticks everything enabled from a mixed box and leaves disabled items as they were', async () => {
    const { set, changes } = renderMatrix(['account.view', 'dashboard.view'])
    await userEvent.click(box('全选权限'))
    expect([...set.value].sort()).toEqual(['account.edit', 'account.view', 'dashboard.view'])
    expect(changes.at(-1)?.[1]).toBe(true)
    expect(box('全选权限').getAttribute('aria-checked')).toBe('true')

    await userEvent.click(box('账号库存'))
    expect(set.value).toEqual(['dashboard.view'])
    expect(changes.at(-1)).toEqual([['dashboard.view'], false])

    await userEvent.click(box('编辑', '账号库存'))
    expect(changes.at(-1)).toEqual([['dashboard.view', 'account.edit'], true])
  })

  it('changes nothing when the whole matrix is read-only', async () => {
    const { changes } = renderMatrix(['account.view'], true)
    for (const name of ['全选权限', '库存管理', '账号库存']) expect(disabled(box(name))).toBe(true)
    await userEvent.click(box('编辑', '账号库存'))
    expect(changes).toEqual([])
  })
})

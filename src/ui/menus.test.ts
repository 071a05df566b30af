import { afterEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { defineComponent, h, ref } from 'vue'
import DropdownMenu from './DropdownMenu.vue'
import DropdownMenuCheckboxItem from './DropdownMenuCheckboxItem.vue'
import DropdownMenuItem from './DropdownMenuItem.vue'

afterEach(cleanup)

function menu() {
  const edit = vi.fn()
  const retry = vi.fn((event: Event) => event.preventDefault())
  const dense = ref(false)
  render(
    defineComponent(
      () => () =>
        h(
          DropdownMenu,
          {},
          {
            trigger: () => h('button', { type: 'button' }, '操作'),
            default: () => [
              h(DropdownMenuItem, { onSelect: edit }, () => '编辑'),
              h(DropdownMenuItem, { disabled: true }, () => '删除'),
              h(DropdownMenuItem, { onSelect: retry }, () => '重试'),
              h(
                DropdownMenuCheckboxItem,
                {
                  modelValue: dense.value,
                  'onUpdate:modelValue': (v: boolean) => (dense.value = v),
                },
                () => '紧凑',
              ),
            ],
          },
        ),
    ),
  )
  return { edit, retry, dense }
}

describe('dropdown menu', () => {
  it('opens from the keyboard, skips disabled items and closes after a choice', async () => {
    const user = userEvent.setup()
    const { edit } = menu()
    await user.tab()
    await user.keyboard('{Enter}')
    expect(screen.getByRole('menu')).toBeTruthy()
    expect(screen.getAllByRole('menuitem').map((i) => i.textContent?.trim())).toEqual([
      '编辑',
      '删除',
      '重试',
    ])
    await user.click(screen.getByRole('menuitem', { name: '删除' }))
    expect(screen.getByRole('menu')).toBeTruthy()
    await user.click(screen.getByRole('menuitem', { name: '编辑' }))
    expect(edit).toHaveBeenCalledOnce()
    expect(screen.queryByRole('menu')).toBeNull()
  })

  it('stays open when the choice prevents it, and checkbox lines toggle in place', async () => {
    const user = userEvent.setup()
    const { retry, dense } = menu()
    await user.click(screen.getByRole('button', { name: '操作' }))
    await user.click(screen.getByRole('menuitem', { name: '重试' }))
    expect(retry).toHaveBeenCalledOnce()
    const box = screen.getByRole('menuitemcheckbox', { name: '紧凑' })
    expect(box.getAttribute('aria-checked')).toBe('false')
    await user.click(box)
    expect(dense.value).toBe(true)
    expect(
      screen.getByRole('menuitemcheckbox', { name: '紧凑' }).getAttribute('aria-checked'),
    ).toBe('true')
  })
})

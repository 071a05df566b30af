import { afterEach, describe, expect, it } from 'vitest'
import { cleanup, render, screen } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { defineComponent, h } from 'vue'
import Popover from './Popover.vue'
import Sheet from './Sheet.vue'

afterEach(cleanup)

const trigger = () => h('button', { type: 'button' }, '打开')

const popover = defineComponent(
  () => () => h(Popover, {}, { trigger, default: () => h('input', { 'aria-label': '值' }) }),
)
const sheet = defineComponent(
  () => () =>
    h(
      Sheet,
      { title: '筛选', description: '全部条件', hideDescription: true },
      {
        trigger,
        default: () => h('p', '内容'),
        footer: ({ close }: { close: () => void }) =>
          h('button', { type: 'button', onClick: close }, '完成'),
      },
    ),
)

describe.each([
  // A popover is named by its trigger.
  ['popover', popover, () => screen.queryByRole('dialog', { name: '打开' })],
  ['sheet', sheet, () => screen.queryByRole('dialog', { name: '筛选' })],
])('%s', (_name, component, panel) => {
  it('opens from the keyboard, takes focus, and Escape closes it back to the trigger', async () => {
    const user = userEvent.setup()
    render(component)
    const opener = screen.getByRole('button', { name: '打开' })
    await user.tab()
    expect(document.activeElement).toBe(opener)
    await user.keyboard('{Enter}')
    expect(panel()).toBeTruthy()
    expect(opener.getAttribute('aria-expanded')).toBe('true')
    expect(panel()!.contains(document.activeElement)).toBe(true)
    await user.keyboard('{Escape}')
    expect(panel()).toBeNull()
    expect(document.activeElement).toBe(opener)
  })
})

describe('sheet', () => {
  it('keeps its description for screen readers and closes from the footer', async () => {
    const user = userEvent.setup()
    render(sheet)
    await user.click(screen.getByRole('button', { name: '打开' }))
    const dialog = screen.getByRole('dialog', { name: '筛选' })
    expect(screen.getByText('全部条件').className).toContain('sr-only')
    expect(dialog.getAttribute('aria-describedby')).toBeTruthy()
    await user.click(screen.getByRole('button', { name: '完成' }))
    expect(screen.queryByRole('dialog')).toBeNull()
  })
})

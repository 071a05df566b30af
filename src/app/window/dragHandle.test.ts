import { afterEach, describe, expect, it } from 'vitest'
import { installShell } from '@/test/shell'
import { isOnHandle, onDragHandlePress } from './dragHandle'

function handleWith(html: string): HTMLElement {
  const handle = document.createElement('header')
  handle.innerHTML = html
  document.body.append(handle)
  return handle
}

function press(target: Element, init: MouseEventInit) {
  const event = new MouseEvent('mousedown', { bubbles: true, cancelable: true, ...init })
  Object.defineProperty(event, 'target', { value: target })
  return event
}

const flush = () => new Promise((resolve) => setTimeout(resolve))

afterEach(() => {
  delete window.__LX_SHELL__
  document.body.innerHTML = ''
})

describe('drag handles', () => {
  it.each([
    ['the handle itself', '', null, true],
    ['plain text inside', '<span class="t">砺星</span>', '.t', true],
    ['a button', '<button class="t">x</button>', '.t', false],
    ['an icon inside a button', '<button><i class="t"></i></button>', '.t', false],
    ['a link', '<a class="t" href="#">x</a>', '.t', false],
    ['a field', '<input class="t" />', '.t', false],
    ['a label', '<label class="t">x</label>', '.t', false],
    ['a custom control', '<div role="menuitem"><span class="t">x</span></div>', '.t', false],
  ])('a press on %s counts: %s', (_, html, selector, expected) => {
    const handle = handleWith(html)
    const target = selector ? handle.querySelector(selector)! : handle
    expect(isOnHandle(handle, target)).toBe(expected)
  })

  it('starts dragging on a primary press, ignores other buttons', async () => {
    const shell = installShell()
    const handle = handleWith('')
    onDragHandlePress(handle, press(handle, { button: 2, detail: 1 }))
    onDragHandlePress(handle, press(handle, { button: 0, detail: 1 }))
    await flush()
    expect(shell.invoke.mock.calls.map(([op]) => op)).toEqual(['window.startDragging'])
  })

  it.each([
    [true, ['window.isMaximizable', 'window.toggleMaximize']],
    [false, ['window.isMaximizable']],
  ])('a double-click with maximisable %s calls %o', async (maximizable, ops) => {
    const shell = installShell((op) => (op === 'window.isMaximizable' ? maximizable : undefined))
    const handle = handleWith('')
    onDragHandlePress(handle, press(handle, { button: 0, detail: 2 }))
    await flush()
    expect(shell.invoke.mock.calls.map(([op]) => op)).toEqual(ops)
  })
})

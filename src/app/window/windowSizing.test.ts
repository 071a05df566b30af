import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { nextTick, ref } from 'vue'
import type { ShellArgs, ShellOp } from '@/app/shell'
import { createWindowSizer, startWindowSizing, windowModeOf } from './windowSizing'

type Call = [ShellOp, ShellArgs?]

/** A shell whose operations resolve after `delay` ms, or reject when `refuse` says so. */
function fakeShell(refuse: (op: ShellOp) => boolean = () => false, delay = 10) {
  const calls: Call[] = []
  let running = 0
  let overlapped = false
  const invoke = vi.fn((op: ShellOp, args?: ShellArgs) => {
    calls.push(args === undefined ? [op] : [op, args])
    if (op === 'window.show')
      return refuse(op) ? Promise.reject(new Error('refused')) : Promise.resolve()
    running++
    if (running > 1) overlapped = true
    return new Promise<void>((resolve, reject) =>
      setTimeout(() => {
        running--
        if (refuse(op)) reject(new Error(`operation not permitted: ${op}`))
        else resolve()
      }, delay),
    )
  })
  return { invoke, calls, ops: () => calls.map(([op]) => op), overlapped: () => overlapped }
}

const COMPACT: Call[] = [
  ['window.unmaximize'],
  ['window.setMinSize', { width: 800, height: 600 }],
  ['window.setSize', { width: 800, height: 600 }],
  ['window.setResizable', { value: false }],
  ['window.setMaximizable', { value: false }],
  ['window.center'],
]
const WORKBENCH: Call[] = [
  ['window.setResizable', { value: true }],
  ['window.setMaximizable', { value: true }],
  ['window.setMinSize', { width: 1152, height: 720 }],
  ['window.maximize'],
]

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('window sizing', () => {
  it.each([
    ['/login', 'compact'],
    ['/register', 'compact'],
    ['/accounts', 'workbench'],
    ['/select-workspace', 'workbench'],
    ['/login/extra', 'workbench'],
  ])('%s is %s', (path, mode) => {
    expect(windowModeOf(path)).toBe(mode)
  })

  it('runs queued jobs one after another, then shows the window once', async () => {
    const shell = fakeShell()
    const sizer = createWindowSizer(shell.invoke)
    sizer.start()
    void sizer.queue('compact')
    void sizer.queue('workbench')
    await vi.runAllTimersAsync()

    expect(shell.overlapped()).toBe(false)
    expect(shell.calls).toEqual([...COMPACT, ['window.show'], ...WORKBENCH])
  })

  it('ends a job at its first failing step and still shows the window', async () => {
    const shell = fakeShell((op) => op === 'window.setSize')
    const sizer = createWindowSizer(shell.invoke)
    sizer.start()
    const failing = sizer.queue('compact')
    void sizer.queue('workbench')
    await vi.runAllTimersAsync()
    await expect(failing).resolves.toBeUndefined()

    expect(shell.ops()).toEqual([
      'window.unmaximize',
      'window.setMinSize',
      'window.setSize',
      'window.show',
      ...WORKBENCH.map(([op]) => op),
    ])
  })

  it('shows the window after 3 s when every operation is refused and jobs never finish first', async () => {
    const shell = fakeShell(() => true, 5000)
    const sizer = createWindowSizer(shell.invoke)
    sizer.start()
    void sizer.queue('workbench')

    await vi.advanceTimersByTimeAsync(2999)
    expect(shell.ops()).not.toContain('window.show')
    await vi.advanceTimersByTimeAsync(1)
    expect(shell.ops()).toContain('window.show')

    await vi.runAllTimersAsync()
    expect(shell.ops().filter((op) => op === 'window.show')).toHaveLength(1)
  })

  it('waits for the first navigation, then queues a job per change of mode', async () => {
    const shell = fakeShell()
    const path = ref('/login')
    let finishNavigation!: () => void
    const firstNavigation = new Promise<void>((resolve) => (finishNavigation = resolve))
    const stop = startWindowSizing(
      createWindowSizer(shell.invoke),
      firstNavigation,
      () => path.value,
    )

    await vi.advanceTimersByTimeAsync(100)
    expect(shell.calls).toEqual([])
    finishNavigation()
    await vi.runAllTimersAsync()
    expect(shell.calls).toEqual([...COMPACT, ['window.show']])

    path.value = '/register'
    await nextTick()
    path.value = '/accounts'
    await nextTick()
    path.value = '/stores'
    await nextTick()
    await vi.runAllTimersAsync()
    expect(shell.calls.slice(COMPACT.length + 1)).toEqual(WORKBENCH)
    stop()
  })
})

import { describe, expect, it, vi } from 'vitest'
import type { ConfirmOptions } from '@/frame/list'
import { createEditGuard } from './editGuard'

function setup(state: { saving?: boolean; dirty?: boolean }) {
  const asked: ConfirmOptions[] = []
  const leave = vi.fn()
  const guard = createEditGuard({
    saving: () => !!state.saving,
    dirty: () => !!state.dirty,
    leave,
    confirm: (options) => {
      asked.push(options)
      return { close: vi.fn() }
    },
  })
  return { guard, asked, leave }
}

describe('the unsaved-changes guard of the detail dialog', () => {
  it('leaves at once without changes and does nothing while saving', () => {
    const clean = setup({})
    clean.guard.request()
    expect(clean.leave).toHaveBeenCalledOnce()
    expect(clean.asked).toHaveLength(0)
    // Closing the dialog goes its own way out through the same guard.
    const close = vi.fn()
    clean.guard.request(close)
    expect(close).toHaveBeenCalledOnce()
    expect(clean.leave).toHaveBeenCalledOnce()

    const busy = setup({ saving: true, dirty: true })
    busy.guard.request()
    expect(busy.leave).not.toHaveBeenCalled()
    expect(busy.asked).toHaveLength(0)
  })

  it('asks once with changes; leaves only when the user gives them up', () => {
    const { guard, asked, leave } = setup({ dirty: true })
    guard.request()
    guard.request()
    expect(asked).toHaveLength(1)
    expect(asked[0]).toMatchObject({
      title: '放弃修改',
      content: '修改的资料尚未保存，放弃后将丢失',
      confirmText: '放弃修改',
      cancelText: '继续编辑',
      destructive: true,
    })
    asked[0]!.onCancel?.()
    expect(leave).not.toHaveBeenCalled()

    guard.request()
    expect(asked).toHaveLength(2)
    void asked[1]!.onConfirm?.()
    expect(leave).toHaveBeenCalledOnce()
  })
})

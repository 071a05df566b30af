import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { flushPromises } from '@vue/test-utils'
import { confirmDelete, openConfirmDialog, useDiscardGuard } from './confirm'

const { showErrorToast } = vi.hoisted(() => ({ showErrorToast: vi.fn() }))
vi.mock('@/client/http', async (original) => ({
  ...(await original<typeof import('@/client/http')>()),
  showErrorToast,
}))

const dialog = () => document.querySelector('[role="dialog"]')
const button = (text: string) =>
  [...document.querySelectorAll('button')].find((b) => b.textContent?.trim() === text) as
    HTMLButtonElement | undefined

async function settle(): Promise<void> {
  await flushPromises()
  await vi.advanceTimersByTimeAsync(250)
}

beforeEach(() => vi.useFakeTimers())
afterEach(async () => {
  await vi.runAllTimersAsync()
  document.body.innerHTML = ''
  vi.useRealTimers()
})

describe('confirmation dialogs', () => {
  it('is named by its own title when opened over another confirmation', async () => {
    openConfirmDialog({ title: '同步账号', onConfirm: () => undefined })
    openConfirmDialog({ title: '同步 2 个店铺的账号？', onConfirm: () => undefined })
    await flushPromises()
    const names = [...document.querySelectorAll('[role="dialog"]')].map(
      (element) =>
        document.getElementById(element.getAttribute('aria-labelledby') ?? '')?.textContent,
    )
    expect(names).toEqual(['同步账号', '同步 2 个店铺的账号？'])
  })

  it('keeps the dialog open with disabled buttons while confirming, and open after a failure', async () => {
    let fail!: (error: unknown) => void
    const onError = vi.fn()
    openConfirmDialog({
      title: '停用账号',
      content: '停用后不可登录',
      onConfirm: () => new Promise((_, reject) => (fail = reject)),
      onError,
    })
    await flushPromises()
    expect(dialog()?.textContent).toContain('停用后不可登录')
    button('确认')!.click()
    await flushPromises()
    expect(button('取消')!.disabled).toBe(true)
    expect(button('确认')!.disabled).toBe(true)
    fail(new Error('失败'))
    await settle()
    expect(onError).toHaveBeenCalledTimes(1)
    expect(dialog()).not.toBeNull()
    expect(button('确认')!.disabled).toBe(false)
  })

  it('enables confirming only after the acknowledgement is ticked and closes on success', async () => {
    const onConfirm = vi.fn()
    openConfirmDialog({ title: '发布', acknowledgement: '我已核对价格', onConfirm })
    await flushPromises()
    expect(button('确认')!.disabled).toBe(true)
    ;(document.querySelector('[role="checkbox"]') as HTMLElement).click()
    await flushPromises()
    button('确认')!.click()
    await settle()
    expect(onConfirm).toHaveBeenCalledTimes(1)
    expect(dialog()).toBeNull()
  })

  it('delete shorthand: one dialog at a time, failures go to the error toast', async () => {
    const onDelete = vi
      .fn()
      .mockRejectedValueOnce(new Error('删除失败'))
      .mockResolvedValue(undefined)
    const first = confirmDelete({ content: '删除后无法恢复', onDelete })
    expect(confirmDelete({ onDelete })).toBe(first)
    await flushPromises()
    expect(dialog()?.textContent).toContain('确认删除')
    button('确认删除')!.click()
    await settle()
    expect(showErrorToast).toHaveBeenCalledTimes(1)
    button('确认删除')!.click()
    await settle()
    expect(onDelete).toHaveBeenCalledTimes(2)
    expect(dialog()).toBeNull()
    expect(confirmDelete({ onDelete })).not.toBe(first)
  })
})

describe('discard guard', () => {
  it.each([
    ['saving', { saving: true, dirty: true }, 0, false],
    ['clean', { saving: false, dirty: false }, 1, false],
    ['dirty', { saving: false, dirty: true }, 0, true],
  ])('a %s dialog', async (_name, state, closedAtOnce, asks) => {
    const close = vi.fn()
    const onClose = vi.fn()
    const request = useDiscardGuard({
      saving: () => state.saving,
      dirty: () => state.dirty,
      close,
      onClose,
    })
    request()
    await flushPromises()
    expect(close).toHaveBeenCalledTimes(closedAtOnce)
    expect(dialog()?.textContent?.includes('放弃未保存的修改？') ?? false).toBe(asks)
    if (!asks) return
    button('继续编辑')!.click()
    await settle()
    expect(close).not.toHaveBeenCalled()
    request()
    await flushPromises()
    button('放弃修改')!.click()
    await settle()
    expect(onClose).toHaveBeenCalledBefore(close)
    expect(close).toHaveBeenCalledTimes(1)
  })
})

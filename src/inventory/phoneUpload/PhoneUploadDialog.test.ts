import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, within } from '@testing-library/vue'
import { defineComponent, h, ref } from 'vue'
import { ApiError } from '@/client/http'
import PhoneUploadDialog from './PhoneUploadDialog.vue'

const calls = vi.hoisted(() => ({
  startPhoneUpload: vi.fn(),
  pollPhoneUpload: vi.fn(),
  endPhoneUpload: vi.fn(),
}))
vi.mock('@/inventory/api/phoneUploads', () => calls)
const toast = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }))
vi.mock('@/ui/toast', () => ({ notify: toast }))
const clipboard = vi.hoisted(() => ({ copyText: vi.fn() }))
vi.mock('@/ui/clipboard', () => clipboard)

const picture = { data: 'AQID', mimeType: 'image/png', purpose: 'cover' }

function renderDialog() {
  const open = ref(false)
  const shown = ref(true)
  const received = vi.fn()
  const view = render(
    defineComponent(
      () => () =>
        shown.value
          ? h(PhoneUploadDialog, {
              open: open.value,
              'onUpdate:open': (next: boolean) => (open.value = next),
              label: '账号 000101',
              purpose: 'cover',
              onReceived: received,
            })
          : null,
    ),
  )
  open.value = true
  return { open, shown, received, view }
}

async function openDialog() {
  const rendered = renderDialog()
  const dialog = await screen.findByRole('dialog', { name: '手机扫码上传' })
  await within(dialog).findByAltText('手机上传二维码')
  return { ...rendered, dialog }
}

/**
 * Retries a check on real time: only the intervals are fake here, and the library's own
 * waiting runs on an interval.
 */
async function until(check: () => void): Promise<void> {
  for (let attempt = 0; ; attempt += 1) {
    try {
      check()
      return
    } catch (error) {
      if (attempt >= 100) throw error
      await new Promise((resolve) => setTimeout(resolve, 10))
    }
  }
}

const tick = () => vi.advanceTimersByTimeAsync(1500)

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setInterval', 'clearInterval'] })
  for (const call of Object.values(calls)) call.mockReset()
  calls.startPhoneUpload.mockResolvedValueOnce({ id: 'u1', token: 'tok1', lanHosts: [] })
  calls.endPhoneUpload.mockResolvedValue(undefined)
})
afterEach(() => {
  cleanup()
  vi.useRealTimers()
})

describe('phone upload dialog', () => {
  it('polls every 1.5 s, hands pictures over and ends the upload on close', async () => {
    const { open, dialog, received } = await openDialog()
    expect(calls.startPhoneUpload).toHaveBeenCalledWith({ label: '账号 000101', purpose: 'cover' })
    expect(within(dialog).getByText('手机上可选择传到哪一栏')).toBeTruthy()
    expect(within(dialog).getByText('等待手机上传，30 分钟内有效')).toBeTruthy()

    calls.pollPhoneUpload.mockResolvedValueOnce({ received: 0, items: [] })
    await tick()
    expect(calls.pollPhoneUpload).toHaveBeenLastCalledWith('u1')
    expect(received).not.toHaveBeenCalled()

    // A poll that is still running makes the next ones wait.
    let answer: (value: unknown) => void = () => {}
    calls.pollPhoneUpload.mockReturnValueOnce(new Promise((resolve) => (answer = resolve)))
    await tick()
    await tick()
    await tick()
    expect(calls.pollPhoneUpload).toHaveBeenCalledTimes(2)
    answer({ received: 2, items: [picture, { ...picture, purpose: 'wallet' }] })
    await until(() =>
      expect(received).toHaveBeenCalledWith([picture, { ...picture, purpose: 'wallet' }]),
    )
    expect(await within(dialog).findByText('已收到 2 张，传完关闭即可')).toBeTruthy()

    open.value = false
    await until(() => expect(calls.endPhoneUpload).toHaveBeenCalledWith('u1'))
    await tick()
    await tick()
    expect(calls.pollPhoneUpload).toHaveBeenCalledTimes(2)
  })

  it('ends the upload when the dialog goes away', async () => {
    const { shown } = await openDialog()
    shown.value = false
    await until(() => expect(calls.endPhoneUpload).toHaveBeenCalledWith('u1'))
    await tick()
    expect(calls.pollPhoneUpload).not.toHaveBeenCalled()
  })

  it('closes when the upload cannot start', async () => {
    calls.startPhoneUpload
      .mockReset()
      .mockRejectedValueOnce(new ApiError(403, 'FORBIDDEN', '无权限'))
    const { open } = renderDialog()
    await until(() => expect(open.value).toBe(false))
    await tick()
    expect(calls.pollPhoneUpload).not.toHaveBeenCalled()
  })

  it('ignores other poll errors, marks a 404 expired and refreshes with a new upload', async () => {
    const { dialog } = await openDialog()
    calls.pollPhoneUpload.mockRejectedValueOnce(new ApiError(500, 'INTERNAL', '服务异常'))
    await tick()
    calls.pollPhoneUpload.mockRejectedValueOnce(new ApiError(404, 'NOT_FOUND', '二维码已失效'))
    await tick()
    const refresh = await within(dialog).findByRole('button', { name: '二维码已过期，点击刷新' })
    expect(within(dialog).getByAltText('手机上传二维码').className).toContain('opacity-20')
    expect(within(dialog).getByRole('button', { name: '复制链接发到手机' })).toHaveProperty(
      'disabled',
      true,
    )
    await tick()
    expect(calls.pollPhoneUpload).toHaveBeenCalledTimes(2)

    calls.startPhoneUpload.mockResolvedValueOnce({ id: 'u2', token: 'tok2', lanHosts: [] })
    refresh.click()
    await until(() => expect(calls.startPhoneUpload).toHaveBeenCalledTimes(2))
    await until(() => expect(within(dialog).queryByText('二维码已过期，点击刷新')).toBeNull())
    calls.pollPhoneUpload.mockResolvedValueOnce({ received: 0, items: [] })
    await tick()
    expect(calls.pollPhoneUpload).toHaveBeenLastCalledWith('u2')
  })

  it('copies the link, taking the network address on a local page', async () => {
    calls.startPhoneUpload
      .mockReset()
      .mockResolvedValueOnce({ id: 'u1', token: 'tok1', lanHosts: ['192.168.1.5'] })
    const { dialog } = await openDialog()
    const { protocol, port } = window.location
    clipboard.copyText.mockResolvedValueOnce(undefined).mockRejectedValueOnce(new Error('denied'))
    within(dialog).getByRole('button', { name: '复制链接发到手机' }).click()
    await until(() => expect(toast.success).toHaveBeenCalledWith('链接已复制，可发到手机上打开'))
    expect(clipboard.copyText).toHaveBeenCalledWith(
      `${protocol}//192.168.1.5${port ? `:${port}` : ''}/m/upload/tok1`,
    )
    within(dialog).getByRole('button', { name: '复制链接发到手机' }).click()
    await until(() => expect(toast.error).toHaveBeenCalledWith('复制失败，请直接扫码'))
  })
})

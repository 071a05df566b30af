import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, fireEvent, render, screen, within } from '@testing-library/vue'
import { createMemoryHistory, createRouter } from 'vue-router'
import { ApiError } from '@/client/http'
import PhoneUploadView from './PhoneUploadView.vue'

const calls = vi.hoisted(() => ({ getPublicPhoneUpload: vi.fn(), sendPhonePicture: vi.fn() }))
vi.mock('@/inventory/api/phoneUploads', () => calls)

async function renderPage() {
  const router = createRouter({
    history: createMemoryHistory(),
    routes: [{ path: '/m/upload/:token', component: PhoneUploadView }],
  })
  await router.push('/m/upload/tok1')
  render(PhoneUploadView, { global: { plugins: [router] } })
}

const pick = (files: File[]) => {
  const input = document.querySelector<HTMLInputElement>('input[multiple]')!
  Object.defineProperty(input, 'files', { value: files, configurable: true })
  return fireEvent.change(input)
}
const png = (name: string) => new File([name], name, { type: 'image/png' })

beforeEach(() => {
  for (const call of Object.values(calls)) call.mockReset()
  URL.createObjectURL = vi.fn((file: File) => `blob:${file.name}`)
  URL.revokeObjectURL = vi.fn()
})
afterEach(cleanup)

describe('phone upload page', () => {
  it('shows a link that no longer works', async () => {
    calls.getPublicPhoneUpload.mockRejectedValue(new ApiError(404, 'NOT_FOUND', '二维码已失效'))
    await renderPage()
    expect(await screen.findByText('二维码已失效')).toBeTruthy()
    expect(screen.getByText('请在电脑上重新打开「手机扫码上传」再扫一次')).toBeTruthy()
    expect(screen.queryByRole('button', { name: '从相册选择' })).toBeNull()
    expect(document.title).toBe('手机扫码上传 · 砺星号商工作台')
  })

  it('sends to the chosen column and disables everything once the upload expired', async () => {
    calls.getPublicPhoneUpload.mockResolvedValue({ label: '账号 000101', purpose: 'wallet' })
    await renderPage()
    expect(await screen.findByText('账号 000101 · 传完后在电脑上查看')).toBeTruthy()
    const columns = within(screen.getByRole('group', { name: '传到哪一栏' }))
    expect(columns.getAllByRole('button').map((button) => button.textContent?.trim())).toEqual([
      '自定义截图',
      '首图',
      '详情图',
      'QQ钱包',
      '付款截图',
      '实名截图',
      '支付实名',
      '其他',
    ])
    expect(columns.getByRole('button', { name: 'QQ钱包' }).getAttribute('aria-pressed')).toBe(
      'true',
    )

    calls.sendPhonePicture
      .mockRejectedValueOnce(new ApiError(500, 'INTERNAL', ''))
      .mockResolvedValueOnce(undefined)
    columns.getByRole('button', { name: '首图' }).click()
    await pick([png('a.png')])
    expect(await screen.findByText('已传 0 / 1 张')).toBeTruthy()
    await screen.findByRole('button', { name: '重试' })
    expect(calls.sendPhonePicture).toHaveBeenCalledWith(
      'tok1',
      expect.objectContaining({ purpose: 'cover', mimeType: 'image/png' }),
    )
    screen.getByRole('button', { name: '重试' }).click()
    expect(await screen.findByText('已传 1 / 1 张')).toBeTruthy()

    calls.sendPhonePicture.mockRejectedValueOnce(new ApiError(404, 'NOT_FOUND', '二维码已失效'))
    await pick([png('b.png'), png('c.png')])
    const retries = await screen.findAllByRole('button', { name: '已失效' })
    expect(retries).toHaveLength(2)
    for (const button of retries) expect(button).toHaveProperty('disabled', true)
    expect(screen.getByRole('button', { name: '拍照上传' })).toHaveProperty('disabled', true)
    expect(screen.getByRole('button', { name: '从相册选择' })).toHaveProperty('disabled', true)
    expect(screen.getByRole('alert').textContent).toContain(
      '二维码已失效，请在电脑上重新打开「手机扫码上传」',
    )
    expect(screen.getByText('已传 1 / 3 张')).toBeTruthy()
    expect(calls.sendPhonePicture).toHaveBeenCalledTimes(3)

    cleanup()
    expect(
      vi
        .mocked(URL.revokeObjectURL)
        .mock.calls.map(([address]) => address)
        .sort(),
    ).toEqual(['blob:a.png', 'blob:b.png', 'blob:c.png'])
  })
})

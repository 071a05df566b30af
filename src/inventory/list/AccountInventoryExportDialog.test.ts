import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { createPinia, setActivePinia } from 'pinia'
import { useIdentityStore, type Identity, type PermissionKey } from '@/client/session'
import { jsonResponse, mockFetch } from '@/test/fetch'
import AccountInventoryExportDialog from './AccountInventoryExportDialog.vue'

const shell = vi.hoisted(() => ({ saveBase64File: vi.fn() }))
vi.mock('@/app/shell/saveFile', () => shell)
const toast = vi.hoisted(() => ({
  success: vi.fn(),
  error: vi.fn(),
  info: vi.fn(),
  warning: vi.fn(),
  dismiss: vi.fn(),
}))
vi.mock('@/ui/toast', () => ({ notify: toast }))

afterEach(() => {
  cleanup()
  vi.unstubAllGlobals()
})
beforeEach(() => {
  shell.saveBase64File.mockReset()
  Object.values(toast).forEach((fn) => fn.mockReset())
})

const file = { data: 'UEsDBA==', mimeType: 'application/xlsx', fileName: '账号库存.xlsx' }

function exportCalls(answer: (init: RequestInit) => Promise<Response> | Response) {
  return mockFetch(({ init }) => answer(init)).calls
}
const sentQuery = (url: string) => Object.fromEntries(new URL(url, 'http://x').searchParams)

async function openDialog(permissions: PermissionKey[] = ['account.export']) {
  const pinia = createPinia()
  setActivePinia(pinia)
  useIdentityStore().setIdentity({
    username: 'zhang',
    isAdmin: false,
    roles: [],
    permissions,
    tenantId: 't1',
    userId: 'u1',
    actorId: 'u1',
    workspace: 'tenant',
  } as Identity)
  render(AccountInventoryExportDialog, {
    props: { filters: { gameId: 'g1', statuses: '待上架,已上架' }, total: 12 },
    global: { plugins: [pinia] },
  })
  await userEvent.click(screen.getByRole('button', { name: '导出 Excel' }))
  return screen.findByRole('dialog', { name: '导出账号库存' })
}

describe('inventory export', () => {
  it.each([
    {
      case: 'with cost prices',
      permissions: ['account.export', 'account.cost'] as PermissionKey[],
      fields:
        'loginAccount,accountTypeName,serverName,status,accountStatus,realNameStatus,gameAttributes,costPrice,recoveryEmployeeId,sellingPrice,updatedAt',
      sums: ['汇总 · 1 条', '总回收价 ¥100.00', '总报价 ¥180.00'],
    },
    {
      case: 'without cost prices',
      permissions: ['account.export'] as PermissionKey[],
      fields:
        'loginAccount,accountTypeName,serverName,status,accountStatus,realNameStatus,gameAttributes,recoveryEmployeeId,sellingPrice,updatedAt',
      sums: ['汇总 · 1 条', '总报价 ¥180.00'],
    },
  ])('offers and sends the usual columns $case', async ({ permissions, fields, sums }) => {
    const calls = exportCalls(() => jsonResponse(file))
    shell.saveBase64File.mockResolvedValue(true)
    const dialog = await openDialog(permissions)
    expect(within(dialog).getByText('按当前筛选导出 12 条账号，每个游戏一张工作表')).toBeTruthy()
    expect(!!within(dialog).queryByRole('checkbox', { name: '回收价' })).toBe(
      permissions.includes('account.cost'),
    )
    const sketch = within(dialog).getByRole('region', { name: '工作表预览' })
    const row = (name: string) =>
      [...sketch.querySelectorAll(`tr[data-row="${name}"] td`)].map((td) => td.textContent?.trim())
    expect(row('sums')).toEqual(sums)
    expect(row('header').slice(0, 3)).toEqual(['库存编号', '游戏账号', '账号类型'])

    await userEvent.click(within(dialog).getByRole('button', { name: '下载 Excel' }))
    await waitFor(() => expect(toast.success).toHaveBeenCalledWith('已导出账号库存'))
    expect(sentQuery(calls[0]!.url)).toEqual({
      gameId: 'g1',
      statuses: '待上架,已上架',
      fields,
      utcOffsetMinutes: String(-new Date().getTimezoneOffset()),
    })
    expect(shell.saveBase64File).toHaveBeenCalledWith(file.fileName, file.data, file.mimeType)
    expect(screen.queryByRole('dialog')).toBeNull()
  })

  it('exports the number alone as none, and stays open when the save was cancelled', async () => {
    const calls = exportCalls(() => jsonResponse(file))
    shell.saveBase64File.mockResolvedValue(false)
    const dialog = await openDialog()
    for (const box of within(dialog).getAllByRole('checkbox'))
      if (box.getAttribute('aria-checked') === 'true') await userEvent.click(box)
    const sketch = within(dialog).getByRole('region', { name: '工作表预览' })
    expect(sketch.querySelector('tr[data-row="header"]')?.textContent?.trim()).toBe('库存编号')
    expect(sketch.querySelector('tr[data-row="sums"]')?.textContent?.trim()).toBe('汇总 · 1 条')

    await userEvent.click(within(dialog).getByRole('button', { name: '下载 Excel' }))
    await waitFor(() => expect(shell.saveBase64File).toHaveBeenCalledOnce())
    expect(sentQuery(calls[0]!.url).fields).toBe('none')
    expect(toast.success).not.toHaveBeenCalled()
    expect(screen.getByRole('dialog', { name: '导出账号库存' })).toBeTruthy()
    expect(within(dialog).getByRole('button', { name: '下载 Excel' })).toBeTruthy()
  })

  it('shows progress while it runs and cancels without an error', async () => {
    exportCalls(
      (init) =>
        new Promise<Response>((_, reject) =>
          init.signal?.addEventListener('abort', () =>
            reject(new DOMException('aborted', 'AbortError')),
          ),
        ),
    )
    const dialog = await openDialog()
    await userEvent.click(within(dialog).getByRole('button', { name: '下载 Excel' }))
    expect(within(dialog).getByRole('progressbar', { name: '正在导出' })).toBeTruthy()
    expect(within(dialog).getByRole('button', { name: '导出中…' })).toHaveProperty('disabled', true)
    expect(within(dialog).getByRole('button', { name: '关闭' })).toHaveProperty('disabled', true)

    await userEvent.click(within(dialog).getByRole('button', { name: '取消导出' }))
    await within(dialog).findByRole('button', { name: '下载 Excel' })
    expect(within(dialog).queryByRole('progressbar')).toBeNull()
    expect(toast.error).not.toHaveBeenCalled()
    expect(shell.saveBase64File).not.toHaveBeenCalled()
  })

  it('shows the service’s refusal and stays open', async () => {
    exportCalls(() =>
      jsonResponse({ code: 'TOO_MANY', message: '筛选结果超过 100000 条，请缩小范围' }, 422),
    )
    const dialog = await openDialog()
    await userEvent.click(within(dialog).getByRole('button', { name: '下载 Excel' }))
    await waitFor(() =>
      expect(toast.error).toHaveBeenCalledWith(
        '筛选结果超过 100000 条，请缩小范围',
        expect.anything(),
      ),
    )
    expect(screen.getByRole('dialog', { name: '导出账号库存' })).toBeTruthy()
  })
})

import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import type { LookupEntry, LookupKind } from '@/frame/list'
import type { ResourceKind } from './editorFields'
import ResourceEditorDialog from './ResourceEditorDialog.vue'

const lookup = vi.hoisted(() => ({ saveLookup: vi.fn() }))
vi.mock('@/frame/list/lookup/lookupApi', async (original) => ({
  ...(await original<object>()),
  ...lookup,
}))
const roles = vi.hoisted(() => ({ listTenantRoles: vi.fn() }))
vi.mock('@/catalog/api/roles', () => roles)
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, info: vi.fn(), warning: vi.fn(), dismiss: vi.fn() },
}))

afterEach(cleanup)
beforeEach(() => {
  for (const call of [...Object.values(lookup), ...Object.values(roles), ...Object.values(toasts)])
    call.mockReset()
})

function catalog(lists: Partial<Record<LookupKind, LookupEntry[]>> = {}) {
  return {
    data: {
      games: [],
      'game-servers': [],
      departments: [],
      employees: [],
      'dictionary-items': [],
      ...lists,
    },
  }
}

interface EditorProps {
  kind: ResourceKind
  title: string
  item?: LookupEntry
  catalog?: ReturnType<typeof catalog>
}

async function renderEditor(props: EditorProps, name: string) {
  const view = render(ResourceEditorDialog, {
    props: { open: true, catalog: catalog(), ...props },
    slots: { 'before-form': '<p>快速创建</p>' },
  })
  return { ...view, dialog: await screen.findByRole('dialog', { name }) }
}

const png = (size: number, type = 'image/png') => new File([new Uint8Array(size)], 'pic', { type })

describe('a new game', () => {
  it('takes a WebP cover but refuses a WebP icon and one byte over 2 MiB, and sends what it has', async () => {
    const user = userEvent.setup({ applyAccept: false })
    lookup.saveLookup.mockResolvedValue({ id: 'g9' })
    const { dialog, emitted } = await renderEditor({ kind: 'games', title: '游戏' }, '新增游戏')
    expect(within(dialog).getByText('快速创建')).toBeTruthy()

    await user.upload(within(dialog).getByLabelText('选择游戏图标'), png(2_097_153))
    await user.upload(within(dialog).getByLabelText('选择游戏图标'), png(10, 'image/webp'))
    expect(toasts.error.mock.calls).toEqual([
      ['请选择2MiB以内的PNG或JPEG图片'],
      ['请选择2MiB以内的PNG或JPEG图片'],
    ])
    await user.upload(within(dialog).getByLabelText('选择选号网默认封面'), png(10, 'image/webp'))
    await within(dialog).findByRole('button', { name: '移除默认封面' })
    expect(within(dialog).queryByRole('button', { name: '移除图标' })).toBeNull()

    await user.type(within(dialog).getByLabelText('名称'), '逆水寒')
    await user.click(within(dialog).getByRole('button', { name: '保存' }))
    await waitFor(() => expect(lookup.saveLookup).toHaveBeenCalled())
    const [kind, body, id] = lookup.saveLookup.mock.calls[0]!
    expect([kind, id]).toEqual(['games', undefined])
    expect(body).toMatchObject({ name: '逆水寒', enabled: true, code: '', vendor: '', iconUrl: '' })
    expect(body.coverUrl).toMatch(/^data:image\/webp;base64,/)
    expect(Object.keys(body.fieldSettings)).toHaveLength(17)
    expect(emitted().saved).toEqual([[{ id: 'g9' }]])
    expect(emitted()['update:open']).toEqual([[false]])
  })

  it('requires and shows the uid for vendor 网易 and gives it back its default for another vendor', async () => {
    const user = userEvent.setup()
    lookup.saveLookup.mockResolvedValue({ id: 'g9' })
    const { dialog } = await renderEditor({ kind: 'games', title: '游戏' }, '新增游戏')
    const uidRequired = () => within(dialog).getByRole('checkbox', { name: '入库必填UID' })
    const uidShown = () => within(dialog).getByRole('checkbox', { name: '显示UID' })
    const vendor = within(dialog).getByLabelText('所属厂商')

    await user.type(vendor, '网易')
    expect(uidRequired().getAttribute('aria-checked')).toBe('true')
    expect(uidShown().getAttribute('aria-checked')).toBe('true')
    expect((uidShown() as HTMLButtonElement).disabled).toBe(true)

    await user.clear(vendor)
    await user.type(vendor, '米哈游')
    expect(uidRequired().getAttribute('aria-checked')).toBe('false')
    expect((uidShown() as HTMLButtonElement).disabled).toBe(false)
  })

  it('keeps 显示 when 入库必填 is unticked on a required row', async () => {
    const user = userEvent.setup()
    const { dialog } = await renderEditor({ kind: 'games', title: '游戏' }, '新增游戏')
    const shown = within(dialog).getByRole('checkbox', { name: '显示游戏密码' })
    expect((shown as HTMLButtonElement).disabled).toBe(true)
    await user.click(within(dialog).getByRole('checkbox', { name: '入库必填游戏密码' }))
    expect(shown.getAttribute('aria-checked')).toBe('true')
    expect((shown as HTMLButtonElement).disabled).toBe(false)
    expect(within(dialog).getAllByText('—')).toHaveLength(2)
  })
})

describe('an employee', () => {
  const employee = {
    id: 'e1',
    name: 'zhang',
    displayName: '张三',
    username: 'zhangsan',
    departmentId: 'd1',
    enabled: true,
    roles: ['r1'],
  }

  it('waits for the roles, retries them, and keeps the old password when the new one is left empty', async () => {
    const user = userEvent.setup()
    roles.listTenantRoles.mockRejectedValueOnce(new Error('down')).mockResolvedValue([
      { id: 'r1', name: '客服', enabled: true },
      { id: 'r2', name: '财务', enabled: false },
    ])
    lookup.saveLookup.mockRejectedValueOnce(new Error('refused')).mockResolvedValue(employee)
    const { dialog, emitted } = await renderEditor(
      {
        kind: 'employees',
        title: '员工',
        item: employee,
        catalog: catalog({ departments: [{ id: 'd1', name: '客服部', enabled: true }] }),
      },
      '编辑员工',
    )
    const retry = await within(dialog).findByRole('button', { name: '重新加载角色' })
    expect(within(dialog).queryByLabelText('员工姓名')).toBeNull()
    expect(within(dialog).queryByText('快速创建')).toBeNull()
    await waitFor(() => expect((retry as HTMLButtonElement).disabled).toBe(false))
    await user.click(retry)

    const name = await within(dialog).findByLabelText('员工姓名')
    expect((name as HTMLInputElement).value).toBe('张三')
    expect(within(dialog).getByLabelText('新密码（留空保持）')).toBeTruthy()
    await user.clear(name)
    await user.type(name, '张三丰')
    const save = within(dialog).getByRole('button', { name: '保存' })
    await user.click(save)
    // A refused save keeps the dialog and what was typed.
    await waitFor(() => expect((save as HTMLButtonElement).disabled).toBe(false))
    expect((within(dialog).getByLabelText('员工姓名') as HTMLInputElement).value).toBe('张三丰')
    await user.click(save)

    await waitFor(() => expect(emitted().saved).toHaveLength(1))
    const [kind, body, id] = lookup.saveLookup.mock.calls[1]!
    expect([kind, id]).toEqual(['employees', 'e1'])
    expect(body).toEqual({
      displayName: '张三丰',
      enabled: true,
      departmentId: 'd1',
      username: 'zhangsan',
      roles: ['r1'],
    })
  })
})

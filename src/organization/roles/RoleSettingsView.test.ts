import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen, waitFor, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { computed } from 'vue'
import { createPinia, setActivePinia } from 'pinia'
import { useIdentityStore } from '@/client/session'
import TooltipProvider from '@/ui/TooltipProvider.vue'
import type { RolePermissionsDocument } from '@/organization/api/rolePermissions'
import RoleSettingsView from './RoleSettingsView.vue'

const api = vi.hoisted(() => ({
  fetchRolePermissions: vi.fn(),
  saveRolePolicies: vi.fn(),
  createTenantRole: vi.fn(),
  updateTenantRole: vi.fn(),
  deleteTenantRole: vi.fn(),
  saveTenantRoleOrder: vi.fn(),
}))
vi.mock('@/organization/api/rolePermissions', () => api)
vi.mock('@/organization/hubTabs', () => ({
  useOrganizationTabs: () => ({ tabs: computed(() => []), tab: computed(() => '/settings/roles') }),
}))
const toasts = vi.hoisted(() => ({ success: vi.fn(), error: vi.fn() }))
vi.mock('@/ui/toast', () => ({
  notify: { ...toasts, info: vi.fn(), warning: vi.fn(), dismiss: vi.fn() },
}))

afterEach(cleanup)

const role = (id: string, name: string, enabled = true) => ({
  id,
  name,
  description: '',
  enabled,
})

function document(): RolePermissionsDocument {
  return {
    roles: [role('r1', '客服'), role('r2', '运营'), role('r3', '财务', false)],
    catalog: [
      {
        title: '库存管理',
        pages: [
          {
            id: 'accounts',
            title: '账号库存',
            items: [
              { id: 'account.view', label: '查看' },
              { id: 'account.edit', label: '编辑' },
            ],
          },
          { id: 'dashboard', title: '工作台', items: [{ id: 'dashboard.view', label: '查看' }] },
        ],
      },
    ],
    policies: {
      r1: ['account.view', 'dashboard.view', 'legacy.key'],
      r2: ['account.edit'],
      r3: [],
    },
  }
}

beforeEach(() => {
  for (const call of [...Object.values(api), ...Object.values(toasts)]) call.mockReset()
  api.fetchRolePermissions.mockImplementation(() => Promise.resolve(document()))
})

function renderView() {
  const pinia = createPinia()
  setActivePinia(pinia)
  useIdentityStore().setIdentity({
    username: 'boss',
    isAdmin: true,
    roles: ['tenant_admin'],
    workspace: 'tenant',
    permissions: ['roles.manage', 'account.edit'],
    tenantPermissions: ['account.view', 'roles.manage'],
  })
  render(
    {
      components: { RoleSettingsView, TooltipProvider },
      template: '<TooltipProvider><RoleSettingsView /></TooltipProvider>',
    },
    { global: { plugins: [pinia] } },
  )
}

const option = (name: RegExp) => screen.getByRole('option', { name })
const item = (page: string, label: string) =>
  within(screen.getByRole('row', { name: page })).getByRole('checkbox', { name: label })
const ticked = (element: HTMLElement) => element.getAttribute('aria-checked')

describe('tenant role screen', () => {
  it('shows the administrator read-only with the tenant permission set', async () => {
    renderView()
    await screen.findByText('租户权限由超级管理员配置')
    expect(option(/^管理员/).getAttribute('aria-selected')).toBe('true')
    expect(screen.getByText('4 个')).toBeTruthy()
    expect(screen.getByText('内置')).toBeTruthy()
    expect(ticked(item('账号库存', '查看'))).toBe('true')
    expect(ticked(item('账号库存', '编辑'))).toBe('false')
    expect((item('账号库存', '编辑') as HTMLButtonElement).disabled).toBe(true)
    for (const name of ['保存权限', '上移', '下移', '编辑角色', '删除角色']) {
      expect(screen.queryByRole('button', { name })).toBeNull()
    }
  })

  it('saves the whole map with the dependency applied and uncatalogued keys kept', async () => {
    const user = userEvent.setup()
    api.saveRolePolicies.mockImplementation((policies: unknown) => Promise.resolve(policies))
    renderView()
    await screen.findByText('租户权限由超级管理员配置')
    await user.click(option(/^客服/))
    await waitFor(() => expect(ticked(item('工作台', '查看'))).toBe('true'))

    await user.click(item('账号库存', '查看'))
    expect(ticked(item('工作台', '查看'))).toBe('false')
    await user.click(screen.getByRole('button', { name: '保存权限' }))

    expect(api.saveRolePolicies).toHaveBeenCalledWith({
      r1: ['legacy.key'],
      r2: ['account.edit'],
      r3: [],
    })
    await screen.findByText('权限已保存')
    await waitFor(() => expect(api.fetchRolePermissions.mock.calls.length).toBeGreaterThan(3))
  })

  it('keeps the edits after a failed save', async () => {
    const user = userEvent.setup()
    api.saveRolePolicies.mockRejectedValue(new Error('500'))
    renderView()
    await screen.findByText('租户权限由超级管理员配置')
    await user.click(option(/^运营/))
    await user.click(item('工作台', '查看'))
    expect(ticked(item('账号库存', '查看'))).toBe('true')
    await user.click(screen.getByRole('button', { name: '保存权限' }))
    await waitFor(() => expect(screen.getByRole('button', { name: '保存权限' })).toBeTruthy())
    expect(screen.queryByText('权限已保存')).toBeNull()
    expect(ticked(item('工作台', '查看'))).toBe('true')
  })

  it('moves a role by sending the full order; the first tenant role cannot move up', async () => {
    const user = userEvent.setup()
    api.saveTenantRoleOrder.mockResolvedValue([role('r2', '运营'), role('r1', '客服')])
    renderView()
    await screen.findByText('租户权限由超级管理员配置')
    option(/^管理员/).focus()
    await user.keyboard('{ArrowDown}')
    expect(option(/^客服/).getAttribute('aria-selected')).toBe('true')
    expect((screen.getByRole('button', { name: '上移' }) as HTMLButtonElement).disabled).toBe(true)

    await user.keyboard('{ArrowDown}')
    await user.click(screen.getByRole('button', { name: '上移' }))
    expect(api.saveTenantRoleOrder).toHaveBeenCalledWith(['r2', 'r1', 'r3'])
    await waitFor(() =>
      expect(screen.getAllByRole('option').map((entry) => entry.textContent?.trim())).toEqual([
        '管理员',
        '运营',
        '客服',
      ]),
    )
    expect(toasts.success).toHaveBeenCalledWith('角色顺序已保存')
  })

  it('deletes a role after the confirmation and falls back to the administrator', async () => {
    const user = userEvent.setup()
    api.deleteTenantRole.mockResolvedValue(undefined)
    renderView()
    await screen.findByText('租户权限由超级管理员配置')
    await user.click(option(/^财务/))
    screen.getByText('此角色已停用，保留配置但不授予用户任何权限')
    await user.click(screen.getByRole('button', { name: '删除角色' }))
    const confirm = await screen.findByRole('dialog', { name: '删除角色' })
    within(confirm).getByText('确认删除角色「财务」？已被用户引用的角色需先移除分配')

    const left = document()
    left.roles = left.roles.slice(0, 2)
    api.fetchRolePermissions.mockImplementation(() => Promise.resolve(left))
    await user.click(within(confirm).getByRole('button', { name: '确认删除' }))
    expect(api.deleteTenantRole).toHaveBeenCalledWith('r3')
    await waitFor(() => expect(option(/^管理员/).getAttribute('aria-selected')).toBe('true'))
    expect(screen.queryByRole('option', { name: /^财务/ })).toBeNull()
    expect(toasts.success).toHaveBeenCalledWith('角色已删除')
  })

  it('refuses a role name of spaces only', async () => {
    const user = userEvent.setup()
    renderView()
    await screen.findByText('租户权限由超级管理员配置')
    await user.click(screen.getByRole('button', { name: '新增角色' }))
    const dialog = await screen.findByRole('dialog', { name: '新增角色' })
    within(dialog).getByText('新增角色默认没有业务权限，创建后可逐项授权')
    await user.type(within(dialog).getByLabelText('角色名称'), '   ')
    await user.click(within(dialog).getByRole('button', { name: '保存角色' }))
    within(dialog).getByText('请填写角色名称')
    expect(api.createTenantRole).not.toHaveBeenCalled()
  })
})

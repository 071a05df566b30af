import { defineFeature } from '@/frame/features/defineFeature'
import { ROLE_PAGE_WORKSPACES } from '@/organization/roles/rolePages'

export default defineFeature({
  // prettier-ignore
  settingsPages: [
    { hub: 'organization', path: '/settings/company', title: '公司信息', workspaces: ['tenant'], policy: { tenant: 'company.view' }, sort: 1 },
    { hub: 'organization', path: '/organization', title: '部门与员工', workspaces: ['tenant'], policy: { tenant: 'departments.view' }, sort: 2 },
    { hub: 'organization', path: '/settings/roles', title: '角色管理', workspaces: ROLE_PAGE_WORKSPACES, policy: { tenant: 'roles.manage', platform: 'platform.roles.view' }, sort: 4, screen: () => import('@/organization/roles/RolesPage.vue') },
    { hub: 'organization', path: '/settings/business', title: '业务配置', workspaces: ['tenant'], policy: { tenant: 'company.view' }, sort: 5 },
    { hub: 'system', path: '/settings/dictionaries', title: '业务字典', workspaces: ['tenant'], policy: { tenant: 'dictionary-items.view' }, sort: 1 },
  ],
})

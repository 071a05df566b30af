import { expect, test, type Page } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { signIn } from './support/signIn'

// The tenant administrator makes a role that may only look at the inventory and its costs, gives
// it to a new employee, and the employee sees exactly that.
test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()

/** A write of the signed-in page's session (its cookies and XSRF header). */
async function send(page: Page, method: 'post' | 'get', path: string, data?: unknown) {
  const xsrf = (await page.context().cookies()).find((cookie) => cookie.name === 'XSRF-TOKEN')
  const headers: Record<string, string> = xsrf
    ? { 'X-XSRF-TOKEN': decodeURIComponent(xsrf.value) }
    : {}
  const url = `${service.origin}/api/v1${path}`
  const answer =
    method === 'get' ? await page.request.get(url) : await page.request.post(url, { data, headers })
  expect(answer.ok(), await answer.text()).toBe(true)
  return answer.json() as Promise<Record<string, unknown>>
}

test('a role with the inventory view and costs gives its employee exactly that', async ({
  page,
  browser,
}) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts/)
  await page.goto(`${service.origin}/settings/roles`)

  const roles = page.getByRole('listbox', { name: '角色' })
  await expect(roles.getByRole('option').first()).toContainText('管理员')
  await page.getByRole('button', { name: '新增角色' }).click()
  const dialog = page.getByRole('dialog', { name: '新增角色' })
  await dialog.getByRole('button', { name: '保存角色' }).click()
  await expect(dialog.getByText('请填写角色名称')).toBeVisible()
  await dialog.getByLabel('角色名称').fill('财务')
  await dialog.getByRole('button', { name: '保存角色' }).click()
  await expect(dialog).toBeHidden()
  await roles.getByRole('option', { name: /^财务/ }).click()

  const card = page.getByRole('region', { name: '权限配置' })
  const inventory = card.getByRole('row', { name: /库存管理/ })
  await inventory.getByRole('checkbox', { name: '查看回收价与利润' }).click()
  await inventory.getByRole('checkbox', { name: '查看库存' }).click()
  const saved = page.waitForResponse(
    (response) =>
      new URL(response.url()).pathname === '/api/v1/role-permissions' &&
      response.request().method() === 'PUT',
  )
  await card.getByRole('button', { name: '保存权限' }).click()
  const policies = ((await (await saved).json()) as { policies: Record<string, string[]> }).policies
  await expect(card.getByText('权限已保存')).toBeVisible()
  const [roleId, keys] = Object.entries(policies).find(([, list]) => list.length > 0) ?? []
  expect(new Set(keys)).toEqual(new Set(['account.view', 'account.cost']))

  // The employee with that role, made the way the organisation screen makes one.
  const departments = (await send(page, 'get', '/departments')) as { items: { id: string }[] }
  await send(page, 'post', '/employees', {
    displayName: '财务小王',
    username: 'finance.e2e',
    password: 'Finance-pass-1',
    departmentId: departments.items[0]!.id,
    roles: [roleId],
  })

  const context = await browser.newContext()
  const employee = await context.newPage()
  await employee.goto(`${service.origin}/login`)
  await signIn(employee, 'finance.e2e', 'Finance-pass-1')
  await expect(employee).toHaveURL(/\/accounts/)
  const links = employee.getByRole('navigation').getByRole('link')
  await expect(links.first()).toBeVisible()
  const names = await links.allInnerTexts()
  expect(names.map((name) => name.trim()).filter(Boolean)).toEqual(
    expect.arrayContaining(['账号管理']),
  )
  expect(names.join(' ')).not.toMatch(/店铺管理|组织管理/)
  const table = employee.getByRole('table', { name: '账号数据' })
  await expect(table.getByRole('columnheader', { name: '回收价' })).toBeVisible()
  await expect(employee.getByRole('button', { name: '录入账号' })).toHaveCount(0)
  await expect(employee.getByRole('button', { name: '导出 Excel' })).toHaveCount(0)
  await expect(employee.getByRole('button', { name: '按分发标签改价' })).toHaveCount(0)
  await context.close()
})

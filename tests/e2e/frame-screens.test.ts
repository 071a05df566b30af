import { expect, test, type Page } from '@playwright/test'
import { startDemoService, demoPassword } from './support/demo'
import type { TestService } from './support/service'
import { signIn } from './support/signIn'

// No screen of the workbench is blank: what is not built yet is not offered, and every page
// that is offered says what it is.
test.describe.configure({ timeout: 90_000 })

let service: TestService

test.beforeAll(async () => {
  service = await startDemoService()
})
test.afterAll(async () => {
  await service.dispose()
})

const sidebar = (page: Page) => page.getByRole('navigation').first()

/** Opens every entry of the sidebar (submenus opened first) and requires a heading on each page. */
async function walkMenu(page: Page): Promise<string[]> {
  for (const closed of await sidebar(page).locator('button[aria-expanded="false"]').all()) {
    await closed.click()
  }
  const links = await sidebar(page).getByRole('link').all()
  const visited: string[] = []
  for (const link of links) {
    const href = (await link.getAttribute('href'))!
    await link.click()
    await expect(page).toHaveURL(new RegExp(`${href}(\\?.*)?$`))
    await expect(page.getByRole('heading', { level: 1 }).first()).toBeVisible()
    visited.push(href)
  }
  return visited
}

test('the demo administrator lands on the first built screen; every menu entry shows a page with a heading', async ({
  page,
}) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)
  await expect(page.getByRole('heading', { name: '账号管理', level: 1 })).toBeVisible()
  expect(await walkMenu(page)).toEqual(['/accounts'])

  // The user menu offers nothing that leads nowhere.
  await page.getByRole('button', { name: '用户菜单' }).click()
  await expect(page.getByRole('menuitem')).toHaveText(['退出登录'])
  await page.keyboard.press('Escape')

  // The shortcuts dialog lists only the shortcuts that work.
  await page.keyboard.press('Control+/')
  const shortcuts = page.getByRole('dialog', { name: '快捷键' })
  await expect(shortcuts.locator('kbd')).toHaveText(['Ctrl+/'])
  await page.keyboard.press('Escape')
  // Ctrl+K is the browser's again.
  await page.keyboard.press('Control+k')
  await expect(page.getByRole('dialog')).toHaveCount(0)
})

test('typed addresses of screens not built yet lead to the home path', async ({ page }) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)
  for (const path of ['/workbench', '/stores', '/tasks', '/settings/profile', '/account-entry']) {
    await page.goto(`${service.origin}${path}`)
    await expect(page).toHaveURL(/\/accounts$/)
    await expect(page.getByRole('heading', { name: '账号管理', level: 1 })).toBeVisible()
  }
})

test('a user of the platform and a tenant is taken to the tenant while the platform has nothing built', async ({
  page,
}) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo.operator', demoPassword)
  // The workspace choice offers only the tenant, and enters it at once.
  await expect(page).toHaveURL(/\/accounts$/)
  expect(await walkMenu(page)).toEqual(['/accounts'])
  await expect(page.getByRole('button', { name: '返回平台后台' })).toHaveCount(0)
  await page.getByRole('button', { name: '用户菜单' }).click()
  await page.getByRole('menuitem', { name: '切换身份' }).click()
  await expect(page.getByRole('menuitem', { name: '暂无可切换身份' })).toBeVisible()
  await expect(page.getByRole('menuitem', { name: /返回平台/ })).toHaveCount(0)
})

test('the super administrator lands on a page that explains the platform is not open yet', async ({
  page,
}) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'admin', 'Admin-pass-2026')
  await expect(page).toHaveURL(/\/change-initial-credentials/)
  await page.getByLabel('新登录账号').fill('operator.chief')
  await page.getByLabel('新密码', { exact: true }).fill('Another-pass-1')
  await page.getByLabel('确认新密码').fill('Another-pass-1')
  await page.getByRole('button', { name: '保存并进入工作台' }).click()

  await expect(page).toHaveURL(/\/no-access$/)
  await expect(page.getByRole('heading', { name: '平台后台暂未开放', level: 1 })).toBeVisible()
  await expect(page.getByText(/平台后台的管理页面尚未上线/)).toBeVisible()
  // No menu entry of the platform leads anywhere yet; the one way on is signing out.
  await expect(page.getByRole('navigation')).toHaveCount(0)
  await expect(page.getByRole('button')).toHaveText(['退出登录'])
  // Every address of the platform leads here too.
  for (const path of ['/', '/tenants', '/logs/operations', '/settings/platform']) {
    await page.goto(`${service.origin}${path}`)
    await expect(page).toHaveURL(/\/no-access$/)
    await expect(page.getByRole('heading', { level: 1 })).toHaveText('平台后台暂未开放')
  }
  await page.getByRole('button', { name: '退出登录' }).click()
  await expect(page).toHaveURL(/\/login$/)
})

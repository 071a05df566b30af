import { expect, test, type Page } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { signIn, signInFirstOperator } from './support/signIn'

// No screen of the workbench is blank: what is not built yet is not offered, and every page
// that is offered says what it is.
test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()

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
  expect(await walkMenu(page)).toEqual([
    '/accounts',
    '/tasks',
    '/stores',
    '/settings/roles',
    '/settings/profile',
  ])

  // The user menu offers nothing that leads nowhere.
  await page.getByRole('button', { name: '用户菜单' }).click()
  await expect(page.getByRole('menuitem')).toHaveText(['我的资料', '设置', '退出登录'])
  await page.keyboard.press('Escape')

  // The shortcuts dialog lists only the shortcuts that work.
  await page.keyboard.press('Control+/')
  const shortcuts = page.getByRole('dialog', { name: '快捷键' })
  await expect(shortcuts.locator('kbd')).toHaveText(['Alt+N', 'Ctrl+/'])
  await page.keyboard.press('Escape')
  // Ctrl+K is the browser's again.
  await page.keyboard.press('Control+k')
  await expect(page.getByRole('dialog')).toHaveCount(0)
})

test('typed addresses of screens not built yet lead to the home path', async ({ page }) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)
  for (const path of ['/workbench', '/auto-pricing', '/selection/entries', '/settings/company']) {
    await page.goto(`${service.origin}${path}`)
    await expect(page).toHaveURL(/\/accounts$/)
    await expect(page.getByRole('heading', { name: '账号管理', level: 1 })).toBeVisible()
  }
})

test('in the platform workspace a user of both finds the own pages and nothing blank', async ({
  page,
}) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo.operator', demoPassword)
  await expect(page).toHaveURL(/\/select-workspace/)
  await page.getByRole('button', { name: '进入平台后台' }).click()
  await expect(page).toHaveURL(/\/games$/)
  expect(await walkMenu(page)).toEqual(['/games', '/platforms', '/settings/profile'])
})

test('the super administrator lands on the first built screen, and platform addresses not built lead there', async ({
  page,
}) => {
  await signInFirstOperator(page, service.origin)

  // The game catalogue is the first built screen of the platform's menu.
  await expect(page).toHaveURL(/\/games$/)
  await expect(page.getByRole('heading', { level: 1, name: '游戏管理' })).toBeVisible()
  const menu = await walkMenu(page)
  expect(menu).toEqual(expect.arrayContaining(['/games', '/platforms', '/settings/platform']))
  for (const path of ['/', '/tenants', '/logs/operations']) {
    await page.goto(`${service.origin}${path}`)
    await expect(page).toHaveURL(/\/games$/)
    await expect(page.getByRole('heading', { level: 1 }).first()).toBeVisible()
  }
})

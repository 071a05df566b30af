import { execFileSync } from 'node:child_process'
import { expect, test } from '@playwright/test'
import { TestService } from './support/service'
import { signIn } from './support/signIn'

const demoPassword = 'Demo-pass-2026'
const adminPassword = 'Admin-pass-2026'

let service: TestService

test.beforeAll(async () => {
  service = await TestService.start({
    args: ['--demo'],
    env: { LX_DEMO_PASSWORD: demoPassword, LX_ADMIN_PASSWORD: adminPassword },
  })
})
test.afterAll(async () => {
  await service.dispose()
})

test('the demo administrator signs in and lands on the workbench', async ({ page }) => {
  await page.goto(`${service.origin}/login`)
  await expect(page.getByText('服务连接正常')).toBeVisible()
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)
})

test('a wrong password keeps the user on sign-in with the service message', async ({ page }) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', 'not-the-password')
  await expect(page.getByText('账号或密码错误')).toBeVisible()
  await expect(page).toHaveURL(/\/login/)
  await expect(page.getByLabel('密码', { exact: true })).toHaveValue('')
})

test('a sign-in after a wrong password leaves no error behind', async ({ page }) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', 'not-the-password')
  await expect(page.getByText('账号或密码错误')).toBeVisible()
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)
  // At once, not after the toast's own time has run out.
  expect(await page.getByText('账号或密码错误').count()).toBe(0)
})

test('signing out shows the plain sign-in screen, not an expiry', async ({ page }) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)
  // From a screen that keeps loading its data while the sign-out happens.
  await page.goto(`${service.origin}/accounts`)
  await expect(page.getByRole('table')).toBeVisible()
  await page.getByRole('button', { name: '用户菜单' }).click()
  await page.getByRole('menuitem', { name: '退出登录' }).click()
  await expect(page).toHaveURL(/\/login$/)
  await expect(page.getByRole('button', { name: '登录', exact: true })).toBeVisible()
  // Neither the expiry notice nor a toast saying so, at any moment of the next two seconds.
  for (let look = 0; look < 10; look += 1) {
    expect(await page.getByText('登录已失效，请重新登录').count()).toBe(0)
    await page.waitForTimeout(200)
  }
})

test('the super administrator replaces the initial credentials on first sign-in', async ({
  page,
}) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'admin', adminPassword)
  await expect(page).toHaveURL(/\/change-initial-credentials/)
  await expect(page.getByRole('heading', { name: '设置新的登录凭据' })).toBeVisible()

  await page.getByLabel('新登录账号').fill('admin')
  await page.getByLabel('新密码', { exact: true }).fill('Another-pass-1')
  await page.getByLabel('确认新密码').fill('Another-pass-1')
  await page.getByRole('button', { name: '保存并进入工作台' }).click()
  await expect(page.getByText('请设置与初始账号不同的新账号')).toBeVisible()

  await page.getByLabel('新登录账号').fill('operator.chief')
  await page.getByLabel('新密码', { exact: true }).fill('Another-pass-1')
  await page.getByLabel('确认新密码').fill('Another-pass-1')
  await page.getByRole('button', { name: '保存并进入工作台' }).click()
  await expect(page).not.toHaveURL(/change-initial-credentials|login|select-workspace/)

  // The initial credentials stop working at once; the new ones work.
  await page.context().clearCookies()
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'admin', adminPassword)
  await expect(page.getByText('账号或密码错误')).toBeVisible()
  await signIn(page, 'operator.chief', 'Another-pass-1')
  await expect(page).not.toHaveURL(/login|change-initial-credentials/)
})

test('a user with the platform and a tenant chooses the workspace', async ({ page }) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo.operator', demoPassword)
  await expect(page).toHaveURL(/\/select-workspace/)
  await expect(page.getByRole('heading', { name: '平台后台' })).toBeVisible()
  await expect(page.getByText('演示号商')).toBeVisible()
  await page.getByRole('button', { name: '进入租户工作台' }).click()
  await expect(page).toHaveURL(/\/accounts$/)
})

test('an ended session sends the user to sign-in with the expiry notice', async ({ page }) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)
  // The landing screen's own calls are done before the session ends.
  await page.waitForLoadState('networkidle')

  // The session ends on the service's side; the next protected call answers 401.
  await page.context().clearCookies()
  await page.evaluate(() => window.dispatchEvent(new Event('auth-expired')))
  await expect(page).toHaveURL(/\/login\?.*expired=1/)
  // Said once, on the sign-in screen: calls of the screen left behind add no toast.
  await expect(page.getByText('登录已失效，请重新登录')).toHaveCount(1)
  await expect(page.getByRole('alert').getByText('登录已失效，请重新登录')).toBeVisible()
})

test.describe('registration', () => {
  test('is refused while closed', async ({ page }) => {
    await page.goto(`${service.origin}/register`)
    await expect(page.getByText('平台暂未开放注册，请联系平台开通账号')).toBeVisible()
    await expect(page.getByRole('button', { name: '注册并登录' })).toHaveCount(0)
  })

  test('creates a company and signs its administrator in when open', async ({ page }) => {
    execFileSync('sqlite3', [
      service.databaseFile,
      'UPDATE platform_profile SET registration_open = 1',
    ])
    await page.goto(`${service.origin}/login`)
    await page.getByRole('link', { name: '没有账号？免费注册' }).click()
    await expect(page).toHaveURL(/\/register$/)

    await page.getByLabel('公司名称').fill('  新星号行  ')
    await page.getByLabel('联系人').fill('王五')
    await page.getByLabel('手机号').fill('12345678901')
    await page.getByLabel('登录账号').fill('xinxing')
    await page.getByLabel('密码', { exact: true }).fill('Xinxing-2026')
    await page.getByLabel('确认密码').fill('Xinxing-2026')
    await page.getByRole('button', { name: '注册并登录' }).click()
    await expect(page.getByText('请输入 11 位手机号')).toBeVisible()

    await page.getByLabel('手机号').fill('13812345678')
    await page.getByRole('button', { name: '注册并登录' }).click()
    await expect(page.getByText('注册成功，正在进入工作台')).toBeVisible()
    await expect(page).toHaveURL(/\/accounts$/)
  })
})

test('remembered names last 15 days and keep the newest five', async ({ page }) => {
  const key = 'account-shop:remembered-account'
  await page.goto(`${service.origin}/login`)
  const now = Date.now()
  const day = 24 * 3600 * 1000
  await page.evaluate(
    ([key, now, day]) => {
      const entries = ['a.one', 'a.two', 'a.three', 'a.four', 'a.five'].map((username, i) => ({
        username,
        expires: now + (10 - i) * day,
      }))
      entries.push({ username: 'a.stale', expires: now - day })
      localStorage.setItem(key, JSON.stringify(entries))
    },
    [key, now, day] as const,
  )
  await page.reload()
  await expect(page.getByRole('combobox', { name: '登录账号' })).toHaveValue('a.one')
  await expect(page.getByRole('checkbox', { name: '记住账号（15 天）' })).toBeChecked()
  const cleaned = await page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '[]'), key)
  expect(cleaned.map((entry: { username: string }) => entry.username)).not.toContain('a.stale')

  await signIn(page, 'demo', demoPassword, true)
  await expect(page).toHaveURL(/\/accounts$/)
  const stored = await page.evaluate((key) => JSON.parse(localStorage.getItem(key) ?? '[]'), key)
  expect(stored.map((entry: { username: string }) => entry.username)).toEqual([
    'demo',
    'a.one',
    'a.two',
    'a.three',
    'a.four',
  ])
  const expires = stored[0].expires - Date.now()
  expect(expires).toBeGreaterThan(15 * day - 60_000)
  expect(expires).toBeLessThanOrEqual(15 * day)
})

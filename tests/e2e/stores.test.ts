import { expect, test, type Page } from '@playwright/test'
import { TestAgent } from './support/agent'
import { demoPassword, startSandboxDemoService } from './support/demo'
import { TestSandbox } from './support/sandbox'
import type { TestService } from './support/service'
import { signIn } from './support/signIn'

// The demo tenant adds stores on the sandbox platform: one signed in by its login machine with
// the saved password, one imported from a browser's signed-in request; then switches one off
// and on again.
test.describe.configure({ mode: 'serial', timeout: 120_000 })

const LOGIN_SELLER = {
  platform: 'pangxie',
  account: 'e2e-px-login',
  password: 'px-e2e-login-1',
} as const
const CURL_SELLER = {
  platform: 'pangxie',
  account: 'e2e-px-curl',
  password: 'px-e2e-curl-1',
} as const

let sandbox: TestSandbox | undefined
let service: TestService | undefined
let agent: TestAgent | undefined
let userIds: string[] = []

test.beforeAll(async () => {
  sandbox = await TestSandbox.start()
  userIds = await sandbox.seed([LOGIN_SELLER, CURL_SELLER])
  service = await startSandboxDemoService(sandbox.origin)
  agent = TestAgent.start({
    service: service.origin,
    user: 'demo',
    password: demoPassword,
    device: 'E2E-登录机',
  })
})

test.afterAll(async () => {
  await agent?.dispose()
  await service?.dispose()
  await sandbox?.dispose()
})

async function openStores(page: Page): Promise<void> {
  await page.goto(`${service!.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)
  await page.goto(`${service!.origin}/stores`)
  await expect(page.getByRole('heading', { name: '店铺管理', level: 1 })).toBeVisible()
}

test('a store added with a saved password is signed in by the login machine', async ({ page }) => {
  await openStores(page)
  await page.getByRole('button', { name: '新增店铺' }).click()
  const dialog = page.getByRole('dialog', { name: '添加店铺' })
  await expect(dialog.getByRole('radio', { name: /螃蟹/ })).toHaveAttribute('aria-checked', 'true')
  await dialog.getByLabel('店铺名称').fill('E2E 登录店')
  await dialog.getByLabel('登录账号').fill(LOGIN_SELLER.account)
  const password = dialog.getByLabel('登录密码')
  await password.click()
  await password.fill(LOGIN_SELLER.password)
  await dialog.getByRole('button', { name: '添加并去登录' }).click()

  const guide = page.getByRole('dialog', { name: '登录E2E 登录店' })
  await expect(guide.getByText('在登录机「店铺登录」页找到「E2E 登录店」')).toBeVisible()
  await expect(guide.getByText('登录成功')).toBeVisible({ timeout: 45_000 })
  await expect(guide.getByText(`平台用户 ID ${userIds[0]}，现在可以用这个店铺上架了`)).toBeVisible()
  await guide.getByRole('button', { name: '完成' }).click()

  const card = page.getByRole('article', { name: 'E2E 登录店' })
  await expect(card.getByText('已登录', { exact: true })).toBeVisible()
  await expect(card.getByText(`平台身份 ${userIds[0]}`)).toBeVisible()
  await expect(card.getByText(/· 已保存密码$/)).toBeVisible()
})

test('a store is imported from a signed-in browser request', async ({ page, context }) => {
  const platformPage = await context.newPage()
  await platformPage.goto(`${sandbox!.origin}/pangxie/login`)
  await platformPage.getByLabel('账号').fill(CURL_SELLER.account)
  await platformPage.getByLabel('密码').fill(CURL_SELLER.password)
  await platformPage.getByRole('button', { name: '登录' }).click()
  const curl = (await platformPage.locator('pre#curl').textContent()) ?? ''
  expect(curl).toContain('px_session=')
  await platformPage.close()

  await openStores(page)
  await page.getByRole('button', { name: '新增店铺' }).click()
  const dialog = page.getByRole('dialog', { name: '添加店铺' })
  await dialog.getByRole('radio', { name: '登录态导入' }).click()
  await expect(dialog.getByText(`在浏览器登录 ${sandbox!.origin}/pangxie`)).toBeVisible()
  await dialog.getByLabel('店铺名称').fill('E2E 导入店')

  // Nothing leaves without the request text.
  await dialog.getByRole('button', { name: '导入', exact: true }).click()
  await expect(dialog.getByText('请粘贴登录态 cURL')).toBeVisible()

  await dialog.getByLabel('登录态 cURL').fill(curl)
  await dialog.getByRole('button', { name: '测试登录态' }).click()
  await expect(page.getByText(`登录态有效，平台用户 ID ${userIds[1]}`)).toBeVisible()
  await dialog.getByRole('button', { name: '导入', exact: true }).click()
  await expect(page.getByText('已导入E2E 导入店，登录态有效')).toBeVisible()
  await expect(dialog).toBeHidden()

  const card = page.getByRole('article', { name: 'E2E 导入店' })
  await expect(card.getByText('已登录', { exact: true })).toBeVisible()
  await expect(card.getByText(`平台身份 ${userIds[1]}`)).toBeVisible()
})

test('a store is switched off and on again', async ({ page }) => {
  await openStores(page)
  const card = page.getByRole('article', { name: 'E2E 导入店' })
  const toggle = card.getByRole('switch', { name: '启用E2E 导入店' })
  await expect(toggle).toBeChecked()

  await toggle.click()
  const confirm = page.getByRole('dialog', { name: '停用螃蟹？' })
  await expect(
    confirm.getByText('停用后不能再上架到该店铺，自动任务停止并清除登录；平台上已有商品不会下架'),
  ).toBeVisible()
  await confirm.getByRole('button', { name: '停用', exact: true }).click()
  await expect(page.getByText('已停用螃蟹')).toBeVisible()
  await expect(confirm).toBeHidden()
  await expect(toggle).not.toBeChecked()
  await expect(card.getByText('已停用', { exact: true })).toBeVisible()
  await expect(card.getByRole('button', { name: '去登录' })).toHaveCount(0)

  await toggle.click()
  await expect(page.getByText('已启用螃蟹，请重新登录店铺')).toBeVisible()
  await expect(toggle).toBeChecked()
  await expect(card.getByText('未登录', { exact: true })).toBeVisible()
  await expect(card.getByRole('button', { name: '去登录' })).toBeVisible()
})

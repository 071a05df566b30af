import { expect, type Page } from '@playwright/test'

/** Fills and submits the sign-in form the way a person does. */
export async function signIn(
  page: Page,
  username: string,
  password: string,
  remember?: boolean,
): Promise<void> {
  const name = page.getByRole('combobox', { name: '登录账号' })
  await expect(name).toBeVisible()
  await name.fill(username)
  await page.keyboard.press('Escape')
  // The password field stays read-only until it first has focus.
  const secret = page.getByLabel('密码', { exact: true })
  await secret.click()
  await secret.fill(password)
  if (remember !== undefined) {
    await page.getByRole('checkbox', { name: '记住账号（15 天）' }).setChecked(remember)
  }
  await page.getByRole('button', { name: '登录', exact: true }).click()
}

/**
 * The first sign-in of the demo service's super administrator: its initial credentials are
 * replaced by "operator.chief" / "Another-pass-1" before it enters the workbench.
 */
export async function signInFirstOperator(page: Page, origin: string): Promise<void> {
  await page.goto(`${origin}/login`)
  await signIn(page, 'admin', 'Admin-pass-2026')
  await expect(page).toHaveURL(/\/change-initial-credentials/)
  await page.getByLabel('新登录账号').fill('operator.chief')
  await page.getByLabel('新密码', { exact: true }).fill('Another-pass-1')
  await page.getByLabel('确认新密码').fill('Another-pass-1')
  await page.getByRole('button', { name: '保存并进入工作台' }).click()
  await expect(page).not.toHaveURL(/change-initial-credentials|login/)
}

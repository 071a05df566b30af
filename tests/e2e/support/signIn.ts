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

import { expect, test } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { signIn } from './support/signIn'

const service = demoServiceForFile()

test('a tenant user returns to the platform through "返回平台后台"', async ({ page }) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo.operator', demoPassword)
  await page.getByRole('button', { name: '进入租户工作台' }).click()
  await expect(page).toHaveURL(/\/accounts$/)

  await page.getByRole('button', { name: '返回平台后台' }).click()
  const confirm = page.getByRole('alertdialog').or(page.getByRole('dialog'))
  await expect(confirm.getByText('返回平台后台？')).toBeVisible()
  await expect(confirm.getByText('切换将关闭当前页面，未保存的修改将丢失')).toBeVisible()
  await confirm.getByRole('button', { name: '返回平台' }).click()
  // The platform workspace opens on its first built screen, the game catalogue.
  await expect(page).toHaveURL(/\/games$/)
})

test('Ctrl+/ opens the shortcuts and the sidebar keeps its collapsed state', async ({ page }) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)

  await page.keyboard.press('Control+/')
  const shortcuts = page.getByRole('dialog', { name: '快捷键' })
  await expect(shortcuts).toBeVisible()
  await page.keyboard.press('Escape')
  await expect(shortcuts).toBeHidden()

  await page.getByRole('button', { name: '切换侧边栏' }).click()
  const collapsed = await page.evaluate(() => localStorage.getItem('__sidebar_collapsed_state'))
  await page.reload()
  await expect(page).toHaveURL(/\/accounts$/)
  expect(await page.evaluate(() => localStorage.getItem('__sidebar_collapsed_state'))).toBe(
    collapsed,
  )
})

import { expect, test } from '@playwright/test'
import { demoServiceForFile } from './support/demo'
import { signInFirstOperator } from './support/signIn'

// The operator changes a service-wide setting; the row shows what the service stored.
test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()

test('the super administrator changes the synchronisation interval; a value out of range is not sent', async ({
  page,
}) => {
  await signInFirstOperator(page, service.origin)

  await page.goto(`${service.origin}/settings/platform`)
  await expect(page.getByRole('heading', { name: '全局设置', level: 1 })).toBeVisible()
  for (const section of ['通用设置', '业务设置', '租户设置']) {
    await expect(page.getByRole('heading', { name: section, level: 2 })).toBeVisible()
  }
  const sync = page.getByRole('group', { name: '同步间隔' })
  await expect(sync.getByText(/分钟内只能同步一次$/)).toBeVisible()

  await sync.getByRole('button', { name: '修改' }).click()
  let dialog = page.getByRole('dialog', { name: '修改同步间隔' })
  await dialog.getByLabel('间隔分钟数').fill('30')
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  await expect(page.getByText('同步间隔已保存')).toBeVisible()
  await expect(dialog).toBeHidden()
  await expect(sync.getByText('30 分钟内只能同步一次')).toBeVisible()

  // 0 is refused in the dialog: the message shows and no request leaves.
  const puts: string[] = []
  page.on('request', (request) => {
    if (request.method() === 'PUT' && request.url().includes('/saas/sync-settings')) {
      puts.push(request.url())
    }
  })
  await sync.getByRole('button', { name: '修改' }).click()
  dialog = page.getByRole('dialog', { name: '修改同步间隔' })
  await expect(dialog.getByLabel('间隔分钟数')).toHaveValue('30')
  await dialog.getByLabel('间隔分钟数').fill('0')
  await expect(dialog.getByText('最少 1 分钟')).toBeVisible()
  const save = dialog.getByRole('button', { name: '保存', exact: true })
  await expect(save).toBeDisabled()
  await save.click({ force: true })
  await dialog.getByLabel('间隔分钟数').press('Enter')
  await expect(dialog).toBeVisible()
  expect(puts).toEqual([])
  await dialog.getByRole('button', { name: '取消' }).click()
  await expect(sync.getByText('30 分钟内只能同步一次')).toBeVisible()

  // What was stored is what a fresh page shows.
  await page.reload()
  await expect(
    page.getByRole('group', { name: '同步间隔' }).getByText('30 分钟内只能同步一次'),
  ).toBeVisible()
})

import { join } from 'node:path'
import { expect, test, type Locator, type Page } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { signIn } from './support/signIn'

test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()

async function choose(scope: Locator, label: string, option: string): Promise<void> {
  await scope.getByRole('combobox', { name: label, exact: true }).click()
  await scope.page().getByRole('option', { name: option, exact: true }).click()
}

async function openInventory(page: Page): Promise<void> {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts/)
  await expect(page.getByRole('table', { name: '账号数据' })).toBeVisible()
}

const table = (page: Page) => page.getByRole('table', { name: '账号数据' })
const picturePath = join(import.meta.dirname, 'fixtures/phone-picture.png')

/** The detail dialog of the first row, on its "截图与凭证" tab. */
async function openPictures(page: Page): Promise<Locator> {
  await table(page).getByRole('row').nth(1).dblclick()
  const dialog = page.getByRole('dialog').filter({ has: page.getByLabel('账号数字') })
  await dialog.getByRole('tab', { name: '截图与凭证' }).click()
  return dialog
}

test('enters three accounts with Alt+N and finds them in the inventory', async ({ page }) => {
  await openInventory(page)
  await page.keyboard.press('Alt+N')
  const dialog = page.getByRole('dialog', { name: '录入账号' })
  await expect(dialog).toBeVisible()
  await expect(dialog.getByPlaceholder('请输入游戏账号')).toBeFocused()

  const panel = () => dialog.getByRole('tabpanel').filter({ visible: true })
  await choose(panel(), '游戏', '三角洲行动')
  await choose(panel(), '账号类型', '安卓QQ')
  const logins = ['e2e-entry-1', 'e2e-entry-2', 'e2e-entry-3']
  for (const [index, login] of logins.entries()) {
    if (index > 0) {
      await dialog.getByRole('button', { name: '添加账号', exact: true }).click()
      // The new account keeps the game and the account type of the one before.
      await expect(panel().getByRole('combobox', { name: '账号类型', exact: true })).toHaveValue(
        '安卓QQ',
      )
    }
    await panel().getByPlaceholder('请输入游戏账号').fill(login)
    await panel().getByPlaceholder('请输入游戏密码').fill('secret-pass')
    await choose(panel(), '实名状态', '可二次')
    if (index === 0) {
      // The first account gets a cover picture, sent once the account is created.
      await panel().getByRole('tab', { name: '截图与凭证' }).click()
      await expect(panel().getByText('随账号一起保存', { exact: false })).toBeVisible()
      const chooser = page.waitForEvent('filechooser')
      await panel().getByRole('button', { name: '上传首图' }).click()
      await (await chooser).setFiles(picturePath)
      await expect(
        panel().getByRole('region', { name: '首图', exact: true }).getByRole('img'),
      ).toHaveCount(1)
      await panel().getByRole('tab', { name: '账号资料' }).click()
    }
  }
  await expect(dialog.getByRole('button', { name: '全部保存入库（3）' })).toBeVisible()

  const created = page.waitForResponse(
    (response) =>
      new URL(response.url()).pathname === '/api/v1/game-accounts' &&
      response.request().method() === 'GET',
  )
  await page.keyboard.press('Control+Enter')
  await expect(page.getByText('已保存 3 个账号')).toBeVisible()
  // Continuous entry starts over on the same game and account type.
  await expect(dialog.getByRole('tablist', { name: '录入的账号' }).getByRole('tab')).toHaveCount(1)
  await expect(panel().getByRole('combobox', { name: '账号类型', exact: true })).toHaveValue(
    '安卓QQ',
  )
  await created
  await dialog.getByRole('button', { name: '取消', exact: true }).click()
  await expect(dialog).toBeHidden()

  for (const login of logins) await expect(table(page).getByText(login)).toBeVisible()
  const firstRow = table(page).getByRole('row').filter({ hasText: logins[0] })
  // Its cover is drawn in the inventory once its cell comes into view.
  const cover = firstRow.getByRole('img', { name: '商品首图' })
  await cover.scrollIntoViewIfNeeded()
  await expect(cover.locator('img')).toHaveCount(1)
  await firstRow.dblclick()
  const detail = page.getByRole('dialog').filter({ has: page.getByLabel('账号数字') })
  await detail.getByRole('tab', { name: '截图与凭证' }).click()
  await expect(
    detail.getByRole('region', { name: '首图', exact: true }).getByRole('img'),
  ).toHaveCount(1)
})

test('edits an account in the detail dialog', async ({ page }) => {
  await openInventory(page)
  const row = table(page).getByRole('row').nth(1)
  await row.dblclick()
  await expect(page).toHaveURL(/accountId=/)
  const dialog = page.getByRole('dialog').filter({ has: page.getByLabel('账号数字') })
  await expect(dialog.getByRole('button', { name: '公开资料' })).toBeVisible()

  await dialog.getByRole('button', { name: '编辑', exact: true }).click()
  await expect(dialog.getByText('正在编辑资料')).toBeVisible()
  // Closing without changes leaves at once; with changes it asks first.
  const price = dialog.getByRole('textbox', { name: '报价（元）' })
  await price.fill('188.00')
  await dialog.getByRole('button', { name: '取消', exact: true }).click()
  const question = page.getByRole('dialog', { name: '放弃修改' })
  await expect(question).toBeVisible()
  await question.getByRole('button', { name: '继续编辑' }).click()
  await expect(price).toHaveValue('188.00')

  const update = page.waitForRequest(
    (request) =>
      request.method() === 'PATCH' && /\/api\/v1\/game-accounts\/[^/]+$/.test(request.url()),
  )
  await dialog.getByRole('button', { name: '保存资料' }).click()
  expect((await update).headers()['idempotency-key']).toBeTruthy()
  await expect(page.getByText('已保存资料')).toBeVisible()
  await expect(dialog.getByText('正在编辑资料')).toBeHidden()
  await expect(dialog.getByLabel('账号数字')).toContainText('¥188.00')

  await page.keyboard.press('Escape')
  await expect(page).not.toHaveURL(/accountId=/)
})

test('adds screenshots by file and moves one forward in the detail dialog', async ({ page }) => {
  await openInventory(page)
  const dialog = await openPictures(page)
  const details = dialog.getByRole('region', { name: '详情图', exact: true })
  const chooser = page.waitForEvent('filechooser')
  await details.getByRole('button', { name: '上传详情图' }).click()
  await (await chooser).setFiles([picturePath, picturePath])
  await expect(details.getByText('2 张')).toBeVisible()
  await expect(details.getByRole('img')).toHaveCount(2)

  const order = page.waitForRequest(
    (request) => request.method() === 'POST' && request.url().endsWith('/screenshots/order'),
  )
  await details.getByRole('button', { name: '前移图片' }).click()
  const ids = (JSON.parse((await order).postData() ?? '{}') as { ids: string[] }).ids
  expect(ids).toHaveLength(2)
  // The first picture cannot move forward; the second one can.
  await expect(details.getByRole('button', { name: '前移图片' })).toHaveCount(1)
})

test('a picture taken on the phone page from the dialog link appears in the desktop dialog', async ({
  page,
  browser,
}) => {
  await page.context().grantPermissions(['clipboard-read', 'clipboard-write'])
  await openInventory(page)
  const dialog = await openPictures(page)
  await dialog.getByRole('button', { name: '手机扫码上传' }).first().click()
  const phoneDialog = page.getByRole('dialog', { name: '手机扫码上传' })
  await expect(phoneDialog.getByRole('img', { name: '手机上传二维码' })).toBeVisible()
  await phoneDialog.getByRole('button', { name: '复制链接发到手机' }).click()
  const link = await page.evaluate(() => navigator.clipboard.readText())
  expect(link).toMatch(/\/m\/upload\/[^/]+$/)

  const phone = await browser.newContext({
    viewport: { width: 390, height: 844 },
    isMobile: true,
    hasTouch: true,
  })
  try {
    const phonePage = await phone.newPage()
    await phonePage.goto(link)
    const chooser = phonePage.waitForEvent('filechooser')
    await phonePage.getByRole('button', { name: '从相册选择' }).click()
    await (await chooser).setFiles(picturePath)
    await expect(phonePage.getByText('已传 1 / 1 张')).toBeVisible()
  } finally {
    await phone.close()
  }

  await expect(page.getByText('已收到手机上传的 1 张图片')).toBeVisible()
  await expect(phoneDialog.getByText('已收到 1 张，传完关闭即可')).toBeVisible()
  await phoneDialog.getByRole('button', { name: '关闭' }).click()
  const custom = dialog.getByRole('region', { name: '自定义截图', exact: true })
  await expect(custom.getByRole('img')).toHaveCount(1)
})

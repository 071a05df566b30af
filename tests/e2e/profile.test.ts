import { expect, test, type Locator, type Page } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { signIn } from './support/signIn'

test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()

async function signedInAt(page: Page, user: string, path: string, password = demoPassword) {
  await page.goto(`${service.origin}/login`)
  await signIn(page, user, password)
  await expect(page).toHaveURL(/\/accounts$/)
  await page.goto(`${service.origin}${path}`)
}

/** Whether the picture has loaded (a broken one has no natural width). */
async function pictureLoaded(picture: Locator): Promise<boolean> {
  return picture.evaluate((image) => (image as HTMLImageElement).naturalWidth > 0)
}

test('a built-in avatar is saved and the header shows the new avatar', async ({ page }) => {
  await signedInAt(page, 'demo.sales', '/settings/profile')
  const menuButton = page.getByRole('button', { name: '用户菜单' })
  await expect(menuButton.locator('img')).toHaveCount(0)

  await page.getByRole('button', { name: '更换头像' }).first().click()
  const dialog = page.getByRole('dialog', { name: '更换头像' })
  await expect(dialog.getByText('当前头像')).toBeVisible()
  const save = dialog.getByRole('button', { name: '保存', exact: true })
  await expect(save).toBeDisabled()
  await dialog.getByRole('radio', { name: '内置头像3' }).click()
  await expect(dialog.getByText('待保存')).toBeVisible()
  await save.click()
  await expect(page.getByText('头像已更新')).toBeVisible()
  await expect(dialog).toBeHidden()

  const own = page.getByLabel('更换头像').locator('img[alt="演示销售的头像"]')
  await expect(own).toBeVisible()
  expect(await pictureLoaded(own)).toBe(true)
  // The signed-in identity was read again: the header holds the avatar now.
  await expect(menuButton.locator('img')).toHaveCount(1)

  // Choosing the same built-in avatar again leaves nothing to save.
  await page.getByRole('button', { name: '更换头像' }).first().click()
  await dialog.getByRole('radio', { name: '内置头像4' }).click()
  await dialog.getByRole('radio', { name: '内置头像3' }).click()
  await expect(dialog.getByText('当前头像')).toBeVisible()
  await expect(save).toBeDisabled()
})

test('an own picture is checked, then saved as its centred square', async ({ page }) => {
  await signedInAt(page, 'demo', '/settings/profile')
  // A 300 × 200 PNG drawn by the browser itself.
  const png = await page.evaluate(() => {
    const canvas = document.createElement('canvas')
    canvas.width = 300
    canvas.height = 200
    const context = canvas.getContext('2d')!
    context.fillStyle = '#d00'
    context.fillRect(0, 0, 150, 200)
    context.fillStyle = '#00d'
    context.fillRect(150, 0, 150, 200)
    return canvas.toDataURL('image/png').split(',')[1]
  })

  await page.getByRole('button', { name: '更换头像' }).first().click()
  const dialog = page.getByRole('dialog', { name: '更换头像' })
  const file = dialog.getByLabel('选择头像图片')
  await file.setInputFiles({
    name: 'anim.gif',
    mimeType: 'image/gif',
    buffer: Buffer.from('GIF89a'),
  })
  await expect(page.getByText('请选择2MiB以内的PNG或JPEG图片')).toBeVisible()
  await file.setInputFiles({
    name: 'me.png',
    mimeType: 'image/png',
    buffer: Buffer.from(png, 'base64'),
  })
  await expect(dialog.getByText('me.png')).toBeVisible()
  await dialog.getByRole('button', { name: '保存', exact: true }).click()
  await expect(page.getByText('头像已更新')).toBeVisible()

  const own = page.getByLabel('更换头像').locator('img[alt="演示管理员的头像"]')
  await expect(own).toHaveAttribute('src', /^data:image\/png;base64,/)
  await expect
    .poll(() =>
      own.evaluate((image) => [
        (image as HTMLImageElement).naturalWidth,
        (image as HTMLImageElement).naturalHeight,
      ]),
    )
    .toEqual([200, 200])
})

test('unsaved profile edits ask before leaving; signing out does not', async ({ page }) => {
  await signedInAt(page, 'demo.recovery', '/settings/profile')
  const name = page.getByLabel('显示名称')
  await expect(name).toHaveValue('演示回收')
  await name.fill('回收小组')

  await page.getByRole('navigation').getByRole('link', { name: '账号管理' }).click()
  const confirm = page.getByRole('alertdialog').or(page.getByRole('dialog'))
  await expect(confirm.getByText('离开当前页面？')).toBeVisible()
  await expect(confirm.getByText('有未保存的修改，关闭或刷新页签会丢失这些修改')).toBeVisible()
  await confirm.getByRole('button', { name: '继续编辑' }).click()
  await expect(page).toHaveURL(/\/settings\/profile$/)
  await expect(name).toHaveValue('回收小组')

  await page.getByRole('button', { name: '用户菜单' }).click()
  await page.getByRole('menuitem', { name: '退出登录' }).click()
  await expect(page).toHaveURL(/\/login/)
})

test('a changed password signs out and the new one signs in', async ({ page }) => {
  await signedInAt(page, 'demo.warehouse', '/settings/security')
  const fill = async (current: string, next: string) => {
    await page.getByLabel('当前密码', { exact: true }).fill(current)
    await page.getByLabel('新密码', { exact: true }).fill(next)
    await page.getByLabel('确认新密码', { exact: true }).fill(next)
    await page.getByRole('button', { name: '修改密码' }).click()
  }

  await fill(demoPassword, demoPassword)
  await expect(page.getByText('新密码不能与当前密码相同')).toBeVisible()

  await fill('not-my-password', 'Warehouse-new-1')
  await expect(page.getByText('当前密码不正确')).toBeVisible()
  await expect(page).toHaveURL(/\/settings\/security$/)

  await fill(demoPassword, 'Warehouse-new-1')
  await expect(page.getByText('密码已修改，请重新登录')).toBeVisible()
  await expect(page).toHaveURL(/\/login$/)

  await signIn(page, 'demo.warehouse', demoPassword)
  await expect(page.getByText('账号或密码错误')).toBeVisible()
  await signIn(page, 'demo.warehouse', 'Warehouse-new-1')
  await expect(page).toHaveURL(/\/accounts$/)
})

test('the sign-in records show this browser, marked and online', async ({ page, browser }) => {
  // A second sign-in of the same user elsewhere.
  const other = await browser.newPage()
  await other.goto(`${service.origin}/login`)
  await signIn(other, 'demo.credentials', demoPassword)
  await expect(other).toHaveURL(/\/accounts$/)
  await other.close()

  await signedInAt(page, 'demo.credentials', '/settings/devices')
  const rows = page.getByRole('row').filter({ hasText: '在线' })
  await expect(rows).toHaveCount(2)
  const mine = page.getByRole('row').filter({ hasText: '本机' })
  await expect(mine).toHaveCount(1)
  await expect(mine).toContainText(/Chrom(e|ium) \d+/)
  await expect(mine).toContainText('Linux')
  await expect(mine).toContainText('127.0.0.1')
})

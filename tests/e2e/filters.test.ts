import { expect, test, type Page, type Request, type Response } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { signIn } from './support/signIn'

// Each test walks the inventory screen; under a loaded machine 30 s is too tight.
test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()

interface Row {
  id: string
  number: string
  version: number
  accountStatus: string
  tagIds?: string[]
}

const isListCall = (request: Request) =>
  new URL(request.url()).pathname === '/api/v1/game-accounts' && request.method() === 'GET'
const queryOf = (response: Response) => new URL(response.url()).searchParams

/** Signs the demo administrator in and opens 账号管理; hands back the first page. */
async function openInventory(page: Page): Promise<Row[]> {
  await page.goto(`${service.origin}/login`)
  const first = page.waitForResponse((response) => isListCall(response.request()))
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)
  await page.getByRole('navigation').getByRole('link', { name: '账号管理' }).click()
  await expect(page).toHaveURL(/\/accounts/)
  return ((await (await first).json()) as { items: Row[] }).items
}

/** Picks a game with all its account types and waits for the list it filters. */
async function pickGame(page: Page, name: string): Promise<URLSearchParams> {
  await page.getByRole('button', { name: /^游戏/ }).click()
  await page.getByRole('menuitem', { name, exact: true }).hover()
  const listed = page.waitForResponse(
    (response) => isListCall(response.request()) && queryOf(response).has('gameId'),
  )
  await page.getByRole('menuitem', { name: `全部${name}` }).click()
  return queryOf(await listed)
}

async function serverChoices(page: Page): Promise<string[]> {
  await page.getByRole('button', { name: /^区服/ }).click()
  const list = page.getByRole('listbox', { name: '区服' })
  await expect(list).toBeVisible()
  return (await list.getByRole('option').allInnerTexts()).map((text) => text.trim())
}

test('区服 offers the servers of the game chosen now', async ({ page }) => {
  await openInventory(page)
  const first = await pickGame(page, '原神')
  expect(await serverChoices(page)).toEqual(['天空岛', '世界树'])
  const byServer = page.waitForResponse(
    (response) => isListCall(response.request()) && queryOf(response).has('serverId'),
  )
  await page.getByRole('option', { name: '天空岛' }).click()
  expect(queryOf(await byServer).get('gameId')).toBe(first.get('gameId'))

  // Another game: the chosen server goes with the old one, and only the new game's servers show.
  const second = await pickGame(page, '王者荣耀')
  expect(second.get('gameId')).not.toBe(first.get('gameId'))
  expect(second.has('serverId')).toBe(false)
  const choices = await serverChoices(page)
  expect(choices).not.toContain('天空岛')
  expect(choices).not.toContain('世界树')
  expect(choices).toEqual(expect.arrayContaining(['QQ区 / 一区', '微信区 / 一区']))
  expect(choices.every((label) => /^(QQ区|微信区)/.test(label))).toBe(true)
})

test('a price below the lowest bound shows the range message and sends nothing', async ({
  page,
}) => {
  await openInventory(page)
  const sent: URLSearchParams[] = []
  page.on('request', (request) => {
    if (isListCall(request)) sent.push(new URL(request.url()).searchParams)
  })
  await page.getByRole('button', { name: /^报价/ }).click()
  const lowest = page.getByLabel('最低报价', { exact: true })
  await lowest.fill('-1')
  await page.getByRole('button', { name: '确定' }).click()
  await expect(page.getByRole('alert')).toHaveText('请输入 0 ~ +∞ 之间的数字')
  // The browser did not step in: our message is the only check, and the editor stays open.
  await expect(lowest).toHaveJSProperty('validationMessage', '')
  await page.waitForTimeout(600)
  expect(sent.filter((query) => query.has('minPrice'))).toEqual([])

  const listed = page.waitForResponse(
    (response) => isListCall(response.request()) && queryOf(response).get('minPrice') === '100',
  )
  await lowest.fill('100')
  await page.getByRole('button', { name: '确定' }).click()
  await listed
  await expect(page.getByRole('button', { name: '清除报价' })).toBeVisible()
  await expect(page.getByRole('group', { name: '筛选条件' })).toContainText('报价：≥ 100')
})

test('the batch tag dialog refuses an empty choice and reports each account', async ({ page }) => {
  // Voided accounts stay listed in 库存管理 but cannot be changed: take two sound ones.
  const rows = (await openInventory(page)).filter((row) => row.accountStatus === '正常')
  const [kept, stale] = rows
  const table = page.getByRole('table', { name: '账号数据' })
  for (const row of [kept, stale])
    await table.getByRole('checkbox', { name: `选择${row.number}` }).check()
  await expect(page.getByText('已选 2 条')).toBeVisible()
  await page.getByRole('button', { name: '批量操作' }).click()
  await page.getByRole('menuitem', { name: '修改标签' }).click()

  const dialog = page.getByRole('dialog', { name: '修改账号标签' })
  const modes = dialog.getByRole('group', { name: '修改方式' })
  await expect(modes.getByRole('button')).toHaveText(['追加', '移除', '替换为'])
  await expect(dialog.getByText('替换为且不选标签时清空全部标签')).toBeVisible()

  const patches: string[] = []
  page.on('request', (request) => {
    if (request.method() === 'PATCH') patches.push(request.url())
  })
  for (const mode of ['追加', '移除']) {
    await modes.getByRole('button', { name: mode }).click()
    await dialog.getByRole('button', { name: '执行批量修改' }).click()
    await expect(dialog.getByText('请选择账号标签')).toBeVisible()
  }
  expect(patches).toEqual([])

  // The second account changes elsewhere meanwhile: its version no longer matches.
  await page.route('**/api/v1/game-accounts/batch', async (route) => {
    const body = route.request().postDataJSON() as { items: { id: string; version: number }[] }
    for (const item of body.items) if (item.id === stale.id) item.version -= 1
    await route.continue({ postData: JSON.stringify(body) })
  })
  await modes.getByRole('button', { name: '追加' }).click()
  await dialog.getByRole('combobox', { name: '账号标签' }).click()
  await page.getByRole('option', { name: '高价值' }).click()
  await page.keyboard.press('Escape')
  await expect(dialog).toBeVisible()
  const answered = page.waitForResponse((response) => response.request().method() === 'PATCH')
  await dialog.getByRole('button', { name: '执行批量修改' }).click()
  expect((await answered).ok()).toBe(true)

  await expect(dialog.getByText('成功 1 个，失败 1 个')).toBeVisible()
  const failed = dialog.getByRole('list', { name: '失败的账号' }).getByRole('listitem')
  await expect(failed).toHaveCount(1)
  await expect(failed).toContainText(stale.number)
  await expect(failed).toContainText('账号已被他人修改，请刷新后重试')
  await expect(dialog.getByRole('button', { name: '执行批量修改' })).toBeHidden()
  await expect(page.getByRole('dialog')).toHaveCount(1)
  await dialog.getByRole('button', { name: '完成' }).click()
  await expect(dialog).toBeHidden()

  const detail = await page.request.get(`${service.origin}/api/v1/game-accounts/${kept.id}`)
  const { account } = (await detail.json()) as { account: Row }
  expect(account.version).toBeGreaterThan(kept.version)
})

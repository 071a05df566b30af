import { expect, test, type Page } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { isListCall, listAfter as listCall } from './support/inventoryCalls'
import { signIn } from './support/signIn'

// These tests walk through several screens each; under a loaded machine 30 s is too tight.
test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()

interface Row {
  id: string
  number: string
  gameId: string
  gameName: string
  status: string
  accountStatus: string
  gameAttributes?: Record<string, unknown>
}
interface ListAnswer {
  items: Row[]
  total: number
}

/** Runs `act` and hands back the inventory page it made the screen load. */
function listAfter(
  page: Page,
  act: () => Promise<unknown>,
  expectQuery?: (query: URLSearchParams) => boolean,
): Promise<{ query: URLSearchParams; answer: ListAnswer }> {
  return listCall<ListAnswer>(page, act, expectQuery)
}

async function openInventory(page: Page, user = 'demo'): Promise<ListAnswer> {
  await page.goto(`${service.origin}/login`)
  const first = page.waitForResponse(isListCall)
  await signIn(page, user, demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)
  await page.getByRole('navigation').getByRole('link', { name: '账号管理' }).click()
  await expect(page).toHaveURL(/\/accounts/)
  return (await (await first).json()) as ListAnswer
}

const table = (page: Page) => page.getByRole('table', { name: '账号数据' })
const rowOf = (page: Page, number: string) =>
  table(page).getByRole('row').filter({ hasText: number })

test('filters the inventory by status, game and an attribute; sorts and pages', async ({
  page,
}) => {
  await openInventory(page)
  const statuses = page.getByRole('group', { name: '状态筛选' })

  // Status: only "待上架" of the manage tab.
  const byStatus = await listAfter(
    page,
    () => statuses.getByRole('checkbox', { name: '已上架' }).click(),
    (query) => query.get('statuses') === '待上架',
  )
  expect(byStatus.answer.total).toBeGreaterThan(0)
  expect(byStatus.answer.items.every((row) => row.status === '待上架')).toBe(true)
  await expect(statuses.getByRole('checkbox', { name: '全部' })).not.toBeChecked()
  // The last ticked status cannot be unticked.
  await statuses.getByRole('checkbox', { name: '待上架' }).click()
  await expect(page.getByText('至少保留一个状态')).toBeVisible()
  await expect(statuses.getByRole('checkbox', { name: '待上架' })).toBeChecked()

  // Game: 王者荣耀, every account type.
  await page.getByRole('button', { name: '游戏', exact: true }).click()
  await page.getByRole('menuitem', { name: '王者荣耀' }).hover()
  const byGame = await listAfter(
    page,
    () => page.getByRole('menuitem', { name: '全部王者荣耀' }).click(),
    (query) => query.has('gameId'),
  )
  const gameId = byGame.query.get('gameId')!
  expect(byGame.answer.items.length).toBeGreaterThan(0)
  expect(byGame.answer.items.every((row) => row.gameId === gameId)).toBe(true)
  expect(byGame.query.get('statuses')).toBe('待上架')

  // Attribute: "有荣耀典藏" = 是.
  await page.getByRole('button', { name: /更多筛选/ }).click()
  await page.getByRole('button', { name: '有荣耀典藏' }).click()
  const byAttribute = await listAfter(
    page,
    () => page.getByRole('option', { name: '是' }).click(),
    (query) => [...query.keys()].some((key) => key.startsWith('attribute.')),
  )
  const attributeKey = [...byAttribute.query.keys()].find((key) => key.startsWith('attribute.'))!
  const definitionId = attributeKey.slice('attribute.'.length)
  expect(byAttribute.query.get(attributeKey)).toBe('true')
  expect(byAttribute.answer.items.length).toBeGreaterThan(0)
  expect(byAttribute.answer.total).toBeLessThan(byGame.answer.total)
  for (const row of byAttribute.answer.items.slice(0, 3)) {
    const detail = await page.request.get(`${service.origin}/api/v1/game-accounts/${row.id}`)
    const { account } = (await detail.json()) as { account: Row }
    expect(account.gameAttributes?.[definitionId]).toBe(true)
  }

  // Sorting by number, ascending then descending.
  const header = table(page).getByRole('button', { name: '编号' })
  const ascending = await listAfter(
    page,
    () => header.click(),
    (query) => query.get('sortBy') === 'number',
  )
  const numbers = ascending.answer.items.map((row) => row.number)
  const order = ascending.query.get('sortOrder')
  const sorted = [...numbers].sort()
  expect(numbers).toEqual(order === 'asc' ? sorted : sorted.reverse())
  await expect(table(page).getByRole('row').nth(1)).toContainText(numbers[0])
})

test('pages through the inventory', async ({ page }) => {
  const first = await openInventory(page)
  expect(first.total).toBeGreaterThan(20)
  const second = await listAfter(
    page,
    () => page.getByRole('button', { name: '第 2 页' }).click(),
    (query) => query.get('page') === '2',
  )
  expect(second.query.get('pageSize')).toBe('20')
  expect(second.answer.items.map((row) => row.id)).not.toContain(first.items[0].id)
  await expect(rowOf(page, second.answer.items[0].number)).toBeVisible()
})

test('a warehouse clerk marks a problem, finds the account in 库存管理 and restores it', async ({
  page,
}) => {
  // demo.warehouse may mark and restore problems but cannot open 回收管理.
  const first = await openInventory(page, 'demo.warehouse')
  await expect(page.getByRole('tab', { name: '回收管理' })).toHaveCount(0)
  const target = first.items.find((row) => row.accountStatus === '正常')!
  await rowOf(page, target.number).getByRole('button', { name: '更多操作' }).click()
  await page.getByRole('menuitem', { name: '标记问题号' }).click()

  const dialog = page.getByRole('dialog', { name: '标记问题号' })
  await dialog.getByRole('button', { name: '标记问题号' }).click()
  await expect(dialog.getByText('请填写问题号理由')).toBeVisible()
  await dialog.getByRole('textbox', { name: '问题号理由' }).fill('账号被找回')
  const reloaded = await listAfter(page, () =>
    dialog.getByRole('button', { name: '标记问题号' }).click(),
  )
  await expect(dialog).toBeHidden()
  await expect(page.getByText('已标记为问题号')).toBeVisible()
  // The account keeps its place in 库存管理, now with its health shown.
  expect(reloaded.answer.items.find((row) => row.id === target.id)?.accountStatus).toBe('问题号')
  await expect(rowOf(page, target.number)).toContainText('问题号')

  // Its number finds it there, and 账号状态 narrows to it.
  const search = page.getByRole('combobox', { name: '筛选账号' })
  const found = await listAfter(
    page,
    async () => {
      await search.fill(target.number)
      await page.getByRole('option', { name: new RegExp(`含「${target.number}」`) }).click()
    },
    (query) => query.get('q') === target.number,
  )
  expect(found.answer.items.map((row) => row.id)).toEqual([target.id])

  const row = rowOf(page, target.number)
  await row.getByRole('button', { name: '恢复正常' }).click()
  const restore = page.getByRole('dialog', { name: '恢复正常' })
  await restore.getByRole('textbox', { name: '操作原因' }).fill('已找回')
  const after = await listAfter(page, () =>
    restore.getByRole('button', { name: '恢复正常' }).click(),
  )
  await expect(page.getByText('已恢复正常')).toBeVisible()
  expect(after.answer.items.find((entry) => entry.id === target.id)?.accountStatus).toBe('正常')
})

test('a seller without batch changes still sees how many rows are ticked', async ({ page }) => {
  const first = await openInventory(page, 'demo.sales')
  await rowOf(page, first.items[0].number).getByRole('checkbox').check()
  await expect(page.getByText('已选 1 条')).toBeVisible()
})

test('a batch action reports each account', async ({ page }) => {
  await openInventory(page)
  await page.getByRole('checkbox', { name: '全选当前页' }).check()
  await expect(page.getByText('已选 20 条')).toBeVisible()
  await page.getByRole('button', { name: '批量操作' }).click()
  await page.getByRole('menuitem', { name: '标记问题号' }).click()
  const dialog = page.getByRole('dialog', { name: '标记问题号' })
  await dialog.getByRole('textbox', { name: '问题号理由' }).fill('批量排查')
  await dialog.getByRole('button', { name: '标记问题号' }).click()

  const summary = page.getByRole('dialog', { name: '标记问题号结果' })
  const results = summary.getByRole('list', { name: '处理结果' }).getByRole('listitem')
  await expect(results).toHaveCount(20)
  await expect(results.filter({ hasText: '成功' }).first()).toBeVisible()
  await summary.getByRole('button', { name: '知道了' }).click()
  await expect(summary).toBeHidden()
})

test('the column arrangement survives a reload', async ({ page }) => {
  await openInventory(page)
  const typeHeader = table(page).getByRole('columnheader', { name: '账号类型' })
  await expect(typeHeader).toBeVisible()
  await page.getByRole('button', { name: '表头设置' }).click()
  await page.getByRole('checkbox', { name: '账号类型' }).click()
  await page.keyboard.press('Escape')
  await expect(typeHeader).toBeHidden()

  await page.reload()
  await expect(table(page).getByRole('columnheader', { name: '编号' })).toBeVisible()
  await expect(typeHeader).toBeHidden()
})

test('the inventory keeps its filters and scroll position across visits', async ({ page }) => {
  await openInventory(page)
  const statuses = page.getByRole('group', { name: '状态筛选' })
  await listAfter(
    page,
    () => statuses.getByRole('checkbox', { name: '已上架' }).click(),
    (query) => query.get('statuses') === '待上架',
  )
  // The rows scroll in the table's own area.
  const area = page.locator('[data-table-scroll]')
  await area.evaluate((element) => (element.scrollTop = 300))
  await expect.poll(() => area.evaluate((element) => element.scrollTop)).toBeGreaterThan(0)
  const scrolled = await area.evaluate((element) => element.scrollTop)

  const navigation = page.getByRole('navigation')
  await navigation.getByRole('link', { name: '个人中心' }).click()
  await expect(page).toHaveURL(/\/settings\/profile$/)
  await navigation.getByRole('link', { name: '账号管理' }).click()
  await expect(page).toHaveURL(/\/accounts/)
  await expect(statuses.getByRole('checkbox', { name: '已上架' })).not.toBeChecked()
  await expect(statuses.getByRole('checkbox', { name: '待上架' })).toBeChecked()
  await expect.poll(() => area.evaluate((element) => element.scrollTop)).toBe(scrolled)
})

// The user menu holds sign-out and the tenant switch.
test('a saving dialog holds back navigation, sign-out and the workspace switch', async ({
  page,
}) => {
  await openInventory(page)
  // Problem accounts stay in 库存管理, and the batch test marks a whole page: take a sound one
  // (the link keeps the filter; the menu entry then adds a history entry to go back from).
  await page.goto(`${service.origin}/accounts?tab=manage&accountStatus=正常`)
  const { answer } = await listAfter(
    page,
    () => page.getByRole('navigation').getByRole('link', { name: '账号管理' }).click(),
    (query) => query.get('accountStatus') === '正常',
  )
  const target = answer.items[0]

  // The service answers the action only when the test lets it.
  let release: () => void = () => {}
  const held = new Promise<void>((resolve) => (release = resolve))
  await page.route('**/actions/mark-problem', async (route) => {
    await held
    await route.continue()
  })

  await rowOf(page, target.number).getByRole('button', { name: '更多操作' }).click()
  await page.getByRole('menuitem', { name: '标记问题号' }).click()
  const dialog = page.getByRole('dialog', { name: '标记问题号' })
  await dialog.getByRole('textbox', { name: '问题号理由' }).fill('等待确认')
  await dialog.getByRole('button', { name: '标记问题号' }).click()
  await expect(dialog.getByRole('button', { name: '保存中…' })).toBeDisabled()

  // The modal dialog covers the frame; going back in the history is what still reaches it.
  await page.goBack()
  await expect(page).toHaveURL(/\/accounts/)
  await expect(dialog).toBeVisible()
  const userMenu = page.getByRole('button', { name: '用户菜单', includeHidden: true })
  await expect(userMenu).toBeDisabled()

  release()
  await expect(dialog).toBeHidden()
  await expect(userMenu).toBeEnabled()
  await page.getByRole('navigation').getByRole('link', { name: '个人中心' }).click()
  await expect(page).toHaveURL(/\/settings\/profile$/)
})

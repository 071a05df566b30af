import { expect, test, type Page, type Request } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { signIn } from './support/signIn'

// The inventory is the widest table there is (33 columns): states, header and scrollbar are
// checked on it at a common laptop size.
test.use({ viewport: { width: 1440, height: 900 } })
test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()

function isListRequest(request: Request): boolean {
  const url = new URL(request.url())
  return url.pathname === '/api/v1/game-accounts' && request.method() === 'GET'
}

const listQuery = (request: Request) => new URL(request.url()).searchParams
const table = (page: Page) => page.getByRole('table', { name: '账号数据' })
const scrollArea = (page: Page) => page.locator('[data-table-scroll]')
const bodyRows = (page: Page) => table(page).locator('tbody tr[data-row-key]')

async function openInventory(page: Page): Promise<void> {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts/)
  await expect(bodyRows(page).first()).toBeVisible()
}

/** Runs `act` and waits until the list answer it caused has arrived. */
async function listAfter(page: Page, act: () => Promise<unknown>, page1?: string) {
  const answered = page.waitForResponse(
    (response) =>
      isListRequest(response.request()) &&
      (page1 === undefined || listQuery(response.request()).get('page') === page1),
  )
  await act()
  return answered
}

/** Records the list requests from now on. */
function recordListRequests(page: Page): URLSearchParams[] {
  const seen: URLSearchParams[] = []
  page.on('request', (request) => {
    if (isListRequest(request)) seen.push(listQuery(request))
  })
  return seen
}

test('the empty state of a search that finds nothing sits in view', async ({ page }) => {
  await openInventory(page)
  // Scrolled to the far right first: the empty text must still be in view.
  await scrollArea(page).evaluate((area) => (area.scrollLeft = area.scrollWidth))
  const search = page.getByRole('combobox', { name: '筛选账号' })
  await listAfter(page, async () => {
    await search.fill('没有这样的账号zz')
    await search.press('Enter')
  })
  const empty = page.getByText('没有符合条件的账号，可清除筛选或录入第一个账号')
  await expect(empty).toBeInViewport({ ratio: 1 })
  const box = (await empty.boundingBox())!
  const area = (await scrollArea(page).boundingBox())!
  expect(box.x).toBeGreaterThanOrEqual(area.x)
  expect(box.x + box.width).toBeLessThanOrEqual(area.x + area.width)
  // Centred in the visible part of the table.
  expect(Math.abs(box.x + box.width / 2 - (area.x + area.width / 2))).toBeLessThan(20)
})

test('the header and the horizontal scrollbar stay in view; frozen columns stay frozen', async ({
  page,
}) => {
  await openInventory(page)
  await listAfter(
    page,
    () => page.getByRole('combobox', { name: '每页条数' }).selectOption('100'),
    '1',
  )
  await expect(bodyRows(page)).toHaveCount(100)
  const area = scrollArea(page)
  const areaBox = (await area.boundingBox())!
  // The scroll area ends inside the window, so its own horizontal scrollbar is reachable.
  expect(areaBox.y + areaBox.height).toBeLessThanOrEqual(900)
  expect(await area.evaluate((node) => node.scrollWidth > node.clientWidth)).toBe(true)

  // 3 000 px down, then on to the last row: the header stays at the top of the area.
  const header = table(page).getByRole('columnheader', { name: /编号/ })
  await page.mouse.move(areaBox.x + areaBox.width / 2, areaBox.y + areaBox.height / 2)
  for (const [distance, least] of [
    [3000, 2000],
    [5000, 4000],
  ]) {
    await page.mouse.wheel(0, distance)
    await expect.poll(() => area.evaluate((node) => node.scrollTop)).toBeGreaterThan(least)
    await expect(header).toBeInViewport()
    expect(Math.abs((await header.boundingBox())!.y - areaBox.y)).toBeLessThan(3)
  }
  await expect(bodyRows(page).last()).toBeInViewport()

  // Scrolled to the far right: number and game at the left edge, operations at the right.
  await area.evaluate((node) => (node.scrollLeft = node.scrollWidth))
  const lastRow = bodyRows(page).last()
  const number = (await lastRow.locator('td').nth(1).boundingBox())!
  const actions = (await lastRow.locator('td').last().boundingBox())!
  expect(number.x).toBeLessThan(areaBox.x + 60)
  expect(actions.x + actions.width).toBeGreaterThan(areaBox.x + areaBox.width - 30)
  await expect(table(page).getByRole('columnheader', { name: '游戏' })).toBeInViewport()
})

test('a slow page change shows "正在加载…" in place of the rows, and the table keeps still', async ({
  page,
}) => {
  await openInventory(page)
  const before = (await scrollArea(page).boundingBox())!
  const firstNumber = await bodyRows(page).first().locator('td').nth(1).innerText()
  await page.route(
    (url) => url.pathname === '/api/v1/game-accounts',
    async (route) => {
      await new Promise((done) => setTimeout(done, 1500))
      await route.continue()
    },
  )
  await page.getByRole('button', { name: '第 2 页' }).click()
  await expect(table(page).getByText('正在加载…')).toBeVisible()
  await expect(bodyRows(page)).toHaveCount(0)
  expect(await scrollArea(page).boundingBox()).toEqual(before)
  await expect(bodyRows(page).first()).toBeVisible()
  expect(await bodyRows(page).first().locator('td').nth(1).innerText()).not.toBe(firstNumber)
})

test.describe('a filter or sort change on page 3', () => {
  const cases: [string, (page: Page) => Promise<void>, (query: URLSearchParams) => boolean][] = [
    [
      'a search',
      async (page) => {
        const search = page.getByRole('combobox', { name: '筛选账号' })
        await search.fill('demo10')
        await search.press('Enter')
      },
      (query) => query.get('q') === 'demo10',
    ],
    [
      'a click on a sort header',
      (page) => table(page).getByRole('button', { name: /编号/ }).click(),
      (query) => query.get('sortBy') === 'number',
    ],
  ]
  for (const [name, change, carries] of cases) {
    test(`sends exactly one list request, for page 1: ${name}`, async ({ page }) => {
      await openInventory(page)
      await listAfter(page, () => page.getByRole('button', { name: '第 3 页' }).click(), '3')
      const seen = recordListRequests(page)
      await listAfter(page, () => change(page))
      // Nothing more follows.
      await page.waitForTimeout(1000)
      expect(seen.map((query) => query.get('page'))).toEqual(['1'])
      expect(carries(seen[0])).toBe(true)
    })
  }
})

test('rows and their menus work by keyboard; the selection count is always shown', async ({
  page,
}) => {
  await openInventory(page)
  await expect(page.getByText('已选 0 条')).toBeVisible()

  // Tab goes from the header into the rows, arrows move between them.
  await page.getByRole('button', { name: '表头设置' }).focus()
  await page.keyboard.press('Tab')
  const first = bodyRows(page).first()
  await expect(first).toBeFocused()
  await page.keyboard.press('ArrowDown')
  await expect(bodyRows(page).nth(1)).toBeFocused()

  // The row menu of a sound account: Enter opens it, arrows move, Escape closes it and
  // returns to its button; Space and ArrowDown open it too.
  const key = await bodyRows(page)
    .filter({ hasNotText: /问题号|作废号/ })
    .first()
    .getAttribute('data-row-key')
  const more = table(page)
    .locator(`tr[data-row-key="${key}"]`)
    .getByRole('button', { name: '更多操作' })
  await more.focus()
  await page.keyboard.press('Enter')
  const menu = page.getByRole('menu')
  await expect(menu).toBeVisible()
  const items = menu.getByRole('menuitem')
  await expect(items.first()).toBeFocused()
  await page.keyboard.press('ArrowDown')
  await expect(items.nth(1)).toBeFocused()
  await page.keyboard.press('Escape')
  await expect(menu).toBeHidden()
  await expect(more).toBeFocused()
  await page.keyboard.press('Space')
  await expect(menu).toBeVisible()
  await page.keyboard.press('Escape')
  await expect(more).toBeFocused()

  // A dialog opened from the menu gives focus back to the row's menu button when it closes.
  await page.keyboard.press('ArrowDown')
  await expect(menu).toBeVisible()
  await menu.getByRole('menuitem', { name: '标记问题号' }).press('Enter')
  const dialog = page.getByRole('dialog')
  await expect(dialog).toBeVisible()
  await page.keyboard.press('Escape')
  await expect(dialog).toBeHidden()
  await expect(more).toBeFocused()
})

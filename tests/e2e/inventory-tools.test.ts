import { execFileSync } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { expect, test, type Page } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { isListCall, listAfter as listCall } from './support/inventoryCalls'
import { signIn } from './support/signIn'

// Each test walks several dialogs of the inventory; under a loaded machine 60 s is too tight.
test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()
const readWorkbook = resolve(import.meta.dirname, '../../service/tests/read_workbook.py')

interface Account {
  id: string
  number: string
  gameId: string
  gameName: string
  status: string
  accountStatus: string
  distributionTagId?: string
  sellingPrice?: string | null
}
interface ListAnswer {
  items: Account[]
  total: number
}

/** Runs `act` and hands back the query of the inventory page it made the screen load. */
async function listAfter(
  page: Page,
  act: () => Promise<unknown>,
  expectQuery?: (query: URLSearchParams) => boolean,
): Promise<URLSearchParams> {
  return (await listCall<ListAnswer>(page, act, expectQuery)).query
}

/** Signs the demo user in and opens 库存管理; answers the query of the first list call. */
async function openInventory(page: Page): Promise<URLSearchParams> {
  await page.goto(`${service.origin}/login`)
  const first = page.waitForResponse(isListCall)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts/)
  return new URL((await first).url()).searchParams
}

/** Every account the list answers for `query` (with the page's cookies), in one page. */
async function everyAccount(page: Page, query: URLSearchParams): Promise<Account[]> {
  const all = new URLSearchParams(query)
  all.set('page', '1')
  all.set('pageSize', '500')
  const answer = await page.request.get(`${service.origin}/api/v1/game-accounts?${all}`)
  expect(answer.ok()).toBe(true)
  const list = (await answer.json()) as ListAnswer
  expect(list.items.length).toBe(list.total)
  return list.items
}

const cents = (money: string | null | undefined) => Math.round(Number(money) * 100)

async function chooseGame(page: Page, game: string): Promise<URLSearchParams> {
  await page.getByRole('button', { name: '游戏', exact: true }).click()
  await page.getByRole('menuitem', { name: game }).hover()
  return listAfter(
    page,
    () => page.getByRole('menuitem', { name: `全部${game}` }).click(),
    (query) => query.has('gameId'),
  )
}

test('saved filter sets apply, reorder by dragging and survive a reload', async ({ page }) => {
  await openInventory(page)
  const bar = page.getByRole('group', { name: '常用筛选' })
  const chips = bar.locator('button[draggable="true"]')
  const saveViews = () =>
    page.waitForResponse(
      (response) =>
        new URL(response.url()).pathname === '/api/v1/navigation/account-views' &&
        response.request().method() === 'PUT' &&
        response.ok(),
    )
  async function saveAs(name: string): Promise<void> {
    await bar.getByRole('button', { name: '保存当前筛选' }).click()
    const prompt = page.getByRole('textbox', { name: '常用筛选名称' })
    await prompt.fill(name)
    const stored = saveViews()
    await page.getByRole('button', { name: '保存', exact: true }).click()
    await stored
    await expect(bar.getByRole('button', { name, exact: true })).toHaveAttribute(
      'aria-pressed',
      'true',
    )
  }

  // The first set: waiting accounts only.
  await listAfter(
    page,
    () =>
      page
        .getByRole('group', { name: '状态筛选' })
        .getByRole('checkbox', { name: '已上架' })
        .click(),
    (query) => query.get('statuses') === '待上架',
  )
  await saveAs('只看待上架')
  const waiting = bar.getByRole('button', { name: '只看待上架', exact: true })

  // Pressing the active set again clears its filters; the second set is one game.
  await listAfter(
    page,
    () => waiting.click(),
    (query) => query.get('statuses') !== '待上架',
  )
  await expect(waiting).toHaveAttribute('aria-pressed', 'false')
  const gameId = (await chooseGame(page, '王者荣耀')).get('gameId')!
  await saveAs('王者库存')
  const game = bar.getByRole('button', { name: '王者库存', exact: true })
  await expect(waiting).toHaveAttribute('aria-pressed', 'false')
  await expect(chips).toHaveText(['只看待上架', '王者库存'])

  // Cleared again, then the second chip dragged with the mouse before the first.
  await listAfter(
    page,
    () => game.click(),
    (query) => !query.has('gameId'),
  )
  const moved = saveViews()
  await game.hover()
  await page.mouse.down()
  const target = (await waiting.boundingBox())!
  await page.mouse.move(target.x + 4, target.y + target.height / 2, { steps: 5 })
  await page.mouse.up()
  await moved
  await expect(chips).toHaveText(['王者库存', '只看待上架'])

  await page.reload()
  await expect(chips).toHaveText(['王者库存', '只看待上架'])
  await expect(chips.first()).toHaveAttribute('aria-pressed', 'false')
  const applied = await listAfter(
    page,
    () => chips.first().click(),
    (query) => query.has('gameId'),
  )
  expect(applied.get('gameId')).toBe(gameId)
  expect(applied.get('statuses')).not.toBe('待上架')
  await expect(game).toHaveAttribute('aria-pressed', 'true')
  await listAfter(
    page,
    () => game.click(),
    (query) => !query.has('gameId'),
  )
  await expect(game).toHaveAttribute('aria-pressed', 'false')
  await expect(waiting).toHaveAttribute('aria-pressed', 'false')
})

test('reprices every account of a distribution tag by an amount', async ({ page }) => {
  const query = await openInventory(page)
  const before = new Map((await everyAccount(page, query)).map((row) => [row.id, row]))

  await page.getByRole('button', { name: '按分发标签改价' }).click()
  const dialog = page.getByRole('dialog', { name: '批量改价' })
  const scope = dialog.getByRole('radiogroup', { name: '改价范围' })
  // Nothing is ticked: the rows scope is out of reach and the tag scope is chosen.
  await expect(scope.getByRole('radio', { name: '勾选的 0 个账号' })).toBeDisabled()
  await expect(scope.getByRole('radio', { name: '按分发标签' })).toBeChecked()
  await dialog.getByRole('combobox', { name: '分发标签' }).click()
  await page.getByRole('option', { name: '清仓' }).click()
  await page.keyboard.press('Escape')
  await expect(dialog).toBeVisible()
  await dialog.getByRole('button', { name: '加减金额' }).click()
  await dialog.getByRole('textbox', { name: '数值' }).fill('10')

  const patched = page.waitForResponse(
    (response) =>
      new URL(response.url()).pathname === '/api/v1/game-accounts/batch' &&
      response.request().method() === 'PATCH',
  )
  await dialog.getByRole('button', { name: '执行批量修改' }).click()
  const response = await patched
  expect(response.ok()).toBe(true)
  expect(response.request().postDataJSON()).toEqual({
    distributionTagIds: ['clearance'],
    priceChange: { mode: 'add', value: '10' },
  })
  const { items } = (await response.json()) as {
    items: { id: string; success: boolean; reason?: string }[]
  }

  // Exactly the waiting and listed, not void accounts of the tag were touched.
  const tagged = [...before.values()].filter(
    (row) =>
      row.distributionTagId === 'clearance' &&
      ['待上架', '已上架'].includes(row.status) &&
      row.accountStatus !== '作废号',
  )
  expect(tagged.length).toBeGreaterThan(0)
  expect(items.map((item) => item.id).sort()).toEqual(tagged.map((row) => row.id).sort())
  const changed = items.filter((item) => item.success)
  const failed = items.filter((item) => !item.success)
  expect(changed.length).toBeGreaterThan(0)
  // Only an account without a price cannot be moved by an amount.
  for (const item of failed) expect(before.get(item.id)?.sellingPrice ?? null).toBeNull()

  const outcome = dialog.getByRole('status')
  await expect(outcome).toContainText(
    `成功 ${changed.length} 个${failed.length ? `，失败 ${failed.length} 个` : ''}`,
  )
  const failures = outcome.getByRole('list', { name: '失败的账号' }).getByRole('listitem')
  await expect(failures).toHaveCount(failed.length)
  for (const item of failed) {
    await expect(failures.filter({ hasText: before.get(item.id)!.number })).toContainText(
      item.reason!,
    )
  }
  await dialog.getByRole('button', { name: '完成' }).click()
  await expect(dialog).toBeHidden()

  for (const item of changed.slice(0, 3)) {
    const detail = await page.request.get(`${service.origin}/api/v1/game-accounts/${item.id}`)
    const { account } = (await detail.json()) as { account: Account }
    expect(cents(account.sellingPrice)).toBe(cents(before.get(item.id)!.sellingPrice) + 1000)
  }
})

test('exports the filtered inventory as a workbook, one sheet per game', async ({ page }) => {
  await openInventory(page)
  const query = await listAfter(
    page,
    () =>
      page
        .getByRole('group', { name: '状态筛选' })
        .getByRole('checkbox', { name: '已上架' })
        .click(),
    (query) => query.get('statuses') === '待上架',
  )
  // The numbers of the listed accounts, by game.
  const games = new Map<string, string[]>()
  for (const row of await everyAccount(page, query)) {
    games.set(row.gameName, [...(games.get(row.gameName) ?? []), row.number])
  }
  expect(games.size).toBeGreaterThan(1)

  await page.getByRole('button', { name: '导出 Excel' }).click()
  const dialog = page.getByRole('dialog', { name: '导出账号库存' })
  const updated = dialog.getByRole('checkbox', { name: '更新时间' })
  await expect(updated).toBeChecked()
  await updated.click()
  await expect(updated).not.toBeChecked()
  await expect(dialog.getByRole('region', { name: '工作表预览' })).not.toContainText('更新时间')

  const downloading = page.waitForEvent('download')
  await dialog.getByRole('button', { name: '下载 Excel' }).click()
  const download = await downloading
  const dir = mkdtempSync(join(tmpdir(), 'lx-e2e-export-'))
  try {
    const file = join(dir, download.suggestedFilename())
    expect(file).toMatch(/\.xlsx$/)
    await download.saveAs(file)
    const book = JSON.parse(execFileSync('/usr/bin/python3', [readWorkbook, file]).toString()) as {
      sheets: { name: string; frozen: string | null; rows: (string | number | null)[][] }[]
    }
    expect(book.sheets.map((sheet) => sheet.name).sort()).toEqual([...games.keys()].sort())
    for (const sheet of book.sheets) {
      const numbers = games.get(sheet.name)!
      // The sums row (frozen), the title, the section, the header, then one row per account.
      expect(sheet.rows[0][0]).toBe(`汇总 · ${numbers.length} 条`)
      expect(sheet.frozen).toBe('A2')
      expect(sheet.rows[1][0]).toBe(`账号库存 · ${sheet.name}`)
      expect(sheet.rows[3][0]).toBe('库存编号')
      expect(sheet.rows[3]).toContain('报价')
      expect(sheet.rows[3]).not.toContain('更新时间')
      expect(
        sheet.rows
          .slice(4)
          .map((row) => row[0])
          .sort(),
      ).toEqual([...numbers].sort())
    }
  } finally {
    rmSync(dir, { recursive: true, force: true })
  }
  await expect(dialog).toBeHidden()
  await expect(page.getByText('已导出账号库存')).toBeVisible()
})

import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { expect, test, type Locator, type Page } from '@playwright/test'
import { demoPassword } from './support/demo'
import { TestSandbox, type SandboxSeller } from './support/sandbox'
import { TestService } from './support/service'
import { signIn, signInFirstOperator } from './support/signIn'

// The operator's game catalogue against the sandbox platform: the 螃蟹 catalogue is synced, a game
// is enabled and its publishing-page config followed; a game made by hand reaches the dealers.
test.describe.configure({ mode: 'serial', timeout: 120_000 })

const demoSellersFile = resolve(import.meta.dirname, '../../sandbox/demo-sellers.json')
const catalogueSellers = (
  JSON.parse(readFileSync(demoSellersFile, 'utf8')) as {
    catalogue: Record<'pangxie' | 'panzhi', Omit<SandboxSeller, 'platform'>>
  }
).catalogue

const newGame = '星海远征'

let sandbox: TestSandbox | undefined
let service: TestService | undefined

test.beforeAll(async () => {
  sandbox = await TestSandbox.start()
  await sandbox.seed(
    (['pangxie', 'panzhi'] as const).map((platform) => ({
      platform,
      ...catalogueSellers[platform],
    })),
  )
  service = await TestService.start({
    args: [
      '--demo',
      '--platform-pangxie-url',
      `${sandbox.origin}/pangxie`,
      '--platform-panzhi-url',
      `${sandbox.origin}/panzhi`,
      '--demo-sellers',
      demoSellersFile,
    ],
    env: { LX_DEMO_PASSWORD: demoPassword, LX_ADMIN_PASSWORD: 'Admin-pass-2026' },
  })
})

test.afterAll(async () => {
  await service?.dispose()
  await sandbox?.dispose()
})

const hpjyConfig = () => `${sandbox!.origin}/_control/catalog/pangxie/games/hpjy/config`

/** Opens 和平精英's 螃蟹 snapshot from "查看快照" once its config has been captured. */
async function openSnapshot(games: Locator, page: Page, pending?: string): Promise<Locator> {
  await games.getByRole('button', { name: '查看快照' }).click()
  const snapshots = page.getByRole('dialog', { name: '游戏配置快照' })
  if (pending) await expect(snapshots.getByText(pending)).toBeVisible()
  await snapshots.getByRole('button', { name: '查看和平精英螃蟹配置快照' }).click()
  return page.getByRole('dialog', { name: '和平精英 · 螃蟹配置快照' })
}

test('the operator enables a 螃蟹 game and imports a change of its config', async ({ page }) => {
  await signInFirstOperator(page, service!.origin)
  await expect(page).toHaveURL(/\/games$/)

  // The service signs the two catalogue sellers in on its own.
  await expect
    .poll(
      async () => {
        const answer = await page.request.get(`${service!.origin}/api/v1/saas/sync-accounts`)
        const { items } = (await answer.json()) as { items: { connectionStatus: string }[] }
        return items.filter((account) => account.connectionStatus === 'verified').length
      },
      { timeout: 30_000 },
    )
    .toBe(2)

  await page.getByRole('button', { name: '螃蟹游戏' }).click()
  const games = page.getByRole('dialog', { name: '螃蟹游戏' })
  await games.getByRole('button', { name: '立即同步' }).click()
  await expect(page.getByText('已开始同步，完成后自动刷新')).toBeVisible()
  await expect(games.getByLabel('游戏目录同步')).toContainText('共 30 个')

  await games.getByRole('searchbox', { name: '搜索游戏' }).fill('和平精英')
  await games.getByRole('searchbox', { name: '搜索游戏' }).press('Enter')
  await games.getByRole('button', { name: '启用和平精英' }).click()
  const enable = page.getByRole('dialog', { name: '启用「和平精英」' })
  await expect(enable.getByLabel('盼之游戏 ID')).toHaveValue('1002')
  await expect(enable.getByRole('button', { name: '和平精英 · 1002' })).toHaveAttribute(
    'aria-pressed',
    'true',
  )
  await enable.getByRole('button', { name: '确认启用' }).click()
  await expect(page.getByText(/^已启用「和平精英」/)).toBeVisible()
  const row = games.getByRole('row').filter({ hasText: '螃蟹 ID hpjy' })
  await expect(row).toContainText('待适配')
  await expect(row).toContainText('已关联「和平精英」')
  await expect(row).toContainText('ID 1002')
  await expect(row).toContainText('属性 0')

  // The first snapshot is the baseline.
  await games.getByRole('button', { name: '同步配置' }).click()
  await expect(page.getByText('已开始同步已启用游戏的发布页配置')).toBeVisible()
  let detail = await openSnapshot(games, page)
  await expect(detail.getByText('暂无变化，第一份快照作为对比基线')).toBeVisible()
  await expect(detail).toContainText('平台游戏 ID hpjy')
  await detail.press('Escape')
  await page.getByRole('dialog', { name: '游戏配置快照' }).press('Escape')

  // On the platform a field is added: a change to confirm.
  const config = (await (await fetch(hpjyConfig())).json()) as {
    fields: { key: string; label: string; control: string; options: string[]; modes: string[] }[]
  }
  config.fields.push({
    key: 'e2eSkin',
    label: '限定皮肤',
    control: 'multi',
    options: ['火箭少女', '星河战甲'],
    modes: ['发布'],
  })
  const put = await fetch(hpjyConfig(), {
    method: 'PUT',
    headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify(config),
  })
  expect(put.ok, await put.text()).toBe(true)

  await games.getByRole('button', { name: '同步配置' }).click()
  await expect(games.getByLabel('配置快照')).toContainText('待确认变化 1 项')
  detail = await openSnapshot(games, page, '待确认 1')
  await expect(detail.getByRole('tab', { name: '变化（待确认 1）' })).toBeVisible()
  const change = detail.getByRole('row').filter({ hasText: '限定皮肤' })
  await expect(change).toContainText('新字段')
  await expect(change).toContainText('待确认')
  await change.getByRole('checkbox', { name: '选择新字段 限定皮肤' }).check()
  await detail.getByRole('button', { name: '导入所选' }).click()
  await expect(page.getByText('已导入所选变化')).toBeVisible()
  await expect(change).toContainText('已导入')
  await expect(detail.getByRole('tab', { name: '变化', exact: true })).toBeVisible()
  await detail.press('Escape')
  const snapshots = page.getByRole('dialog', { name: '游戏配置快照' })
  await expect(snapshots.getByText('待确认 1')).toBeHidden()
  await snapshots.press('Escape')
  await expect(games.getByLabel('配置快照')).not.toContainText('待确认变化')
  // The imported field is an attribute of the game now.
  await expect(row).toContainText('属性 1')
})

test('a game made by hand with an icon reaches the dealers', async ({ page, browser }) => {
  await page.goto(`${service!.origin}/login`)
  await signIn(page, 'operator.chief', 'Another-pass-1')
  await expect(page).toHaveURL(/\/games$/)

  await page.getByRole('button', { name: '新增游戏' }).click()
  const editor = page.getByRole('dialog', { name: '新增游戏' })
  const icon = Buffer.from(
    await (await fetch(`${sandbox!.origin}/pangxie/static/icons/e2e.png`)).arrayBuffer(),
  )
  await editor
    .getByLabel('选择游戏图标')
    .setInputFiles({ name: 'icon.png', mimeType: 'image/png', buffer: icon })
  await expect(editor.getByRole('img', { name: '游戏图标' })).toBeVisible()
  await editor.getByLabel('名称', { exact: true }).fill(newGame)
  const uid = editor.getByRole('checkbox', { name: '入库必填UID' })
  await uid.check()
  await expect(uid).toBeChecked()
  await editor.getByRole('button', { name: '保存', exact: true }).click()
  await expect(editor).toBeHidden()

  const row = page.getByRole('table', { name: '游戏列表' }).getByRole('row', { name: newGame })
  const shown = row.locator('img')
  await expect(shown).toBeVisible()
  await expect
    .poll(() => shown.evaluate((image: HTMLImageElement) => image.naturalWidth))
    .toBeGreaterThan(0)

  // The field setting was saved with it.
  await row.getByRole('button', { name: '编辑' }).click()
  const saved = page.getByRole('dialog', { name: '编辑游戏' })
  await expect(saved.getByRole('checkbox', { name: '入库必填UID' })).toBeChecked()
  await expect(saved.getByRole('img', { name: '游戏图标' })).toBeVisible()
  await saved.press('Escape')

  // The demo tenant's dealer finds it among the inventory's games.
  const dealer = await (await browser.newContext()).newPage()
  await dealer.goto(`${service!.origin}/login`)
  await signIn(dealer, 'demo', demoPassword)
  await expect(dealer).toHaveURL(/\/accounts$/)
  await dealer.getByRole('button', { name: /^游戏/ }).click()
  await expect(dealer.getByRole('menuitem', { name: newGame, exact: true })).toBeVisible()
  await dealer.context().close()
})

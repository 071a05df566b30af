import { readFileSync } from 'node:fs'
import { resolve } from 'node:path'
import { expect, test, type Page } from '@playwright/test'
import { TestAgent } from './support/agent'
import { demoPassword, startSandboxDemoService } from './support/demo'
import { TestSandbox, type SandboxSeller } from './support/sandbox'
import type { TestService } from './support/service'
import { signIn } from './support/signIn'

// The demo tenant pushes an account to its two demo stores on the sandbox platform through its
// login machine: the 螃蟹 push waits for its QR code to be scanned on the platform's page, the
// 盼之 product for its authorization; then takes it down while the login machine is away.
test.describe.configure({ mode: 'serial', timeout: 180_000 })

const demoSellersFile = resolve(import.meta.dirname, '../../sandbox/demo-sellers.json')
const demoSellers = JSON.parse(readFileSync(demoSellersFile, 'utf8')) as Record<
  'pangxie' | 'panzhi',
  { account: string; password: string }
>

interface Row {
  id: string
  number: string
  gameName?: string
  hasPassword?: boolean
  sellingPrice?: string | null
  accountStatus?: string
  recoveryStatus?: string
}

let sandbox: TestSandbox | undefined
let service: TestService | undefined
let agent: TestAgent | undefined
let account: Row | undefined

function startAgent(): TestAgent {
  return TestAgent.start({
    service: service!.origin,
    user: 'demo',
    password: demoPassword,
    device: 'E2E-登录机',
  })
}

async function control(path: string, method = 'GET', body?: unknown): Promise<unknown> {
  const answer = await fetch(`${sandbox!.origin}${path}`, {
    method,
    headers: { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  })
  if (!answer.ok) throw new Error(`sandbox ${path}: ${await answer.text()}`)
  return answer.json()
}

test.beforeAll(async () => {
  sandbox = await TestSandbox.start()
  await sandbox.seed(
    (['pangxie', 'panzhi'] as const).map((platform): SandboxSeller => ({
      platform,
      ...demoSellers[platform],
    })),
  )
  // Reviews pass at once; a 盼之 QR code is confirmed by the phone as soon as it is shown.
  for (const platform of ['pangxie', 'panzhi']) {
    await control(`/_control/faults/${platform}/review`, 'PUT', { mode: 'pass', afterSeconds: 0 })
  }
  await control('/_control/faults/panzhi/qr', 'PUT', { autoScan: true, resultAfterSeconds: 0 })
  await control('/_control/faults/pangxie/qr', 'PUT', { resultAfterSeconds: 0 })
  service = await startSandboxDemoService(sandbox.origin, ['--demo-sellers', demoSellersFile])
  agent = startAgent()
})

test.afterAll(async () => {
  await agent?.dispose()
  await service?.dispose()
  await sandbox?.dispose()
})

async function openAccount(page: Page): Promise<ReturnType<Page['getByRole']>> {
  await page.goto(`${service!.origin}/accounts?accountId=${account!.id}`)
  const dialog = page.getByRole('dialog').filter({ hasText: '店铺状态' })
  await expect(dialog.getByText(account!.number).first()).toBeVisible()
  await dialog.getByRole('tab', { name: '店铺状态' }).click()
  return dialog
}

// The task center on every task, and the newest task of a type in it.
async function watchTask(page: Page, type: string): Promise<ReturnType<Page['locator']>> {
  await page.goto(`${service!.origin}/tasks`)
  await page.getByRole('radio', { name: '全部' }).click()
  return page
    .getByRole('list', { name: '任务' })
    .getByRole('listitem')
    .filter({ hasText: type })
    .first()
}

test('an account pushed to both demo stores goes on sale', async ({ page }) => {
  await page.goto(`${service!.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)

  // The login machine signs both demo stores in with their saved passwords.
  await expect
    .poll(
      async () => {
        const stores = await page.request.get(`${service!.origin}/api/v1/channel-accounts`)
        const { items } = (await stores.json()) as { items: { connectionStatus: string }[] }
        return items.filter((store) => store.connectionStatus === 'verified').length
      },
      { timeout: 45_000 },
    )
    .toBe(2)

  const list = await page.request.get(
    `${service!.origin}/api/v1/game-accounts?statuses=${encodeURIComponent('待上架')}&pageSize=100`,
  )
  const { items } = (await list.json()) as { items: Row[] }
  account = items.find(
    (row) =>
      row.gameName === '王者荣耀' &&
      row.hasPassword &&
      row.sellingPrice &&
      row.accountStatus === '正常' &&
      row.recoveryStatus !== '回收中',
  )
  expect(account).toBeTruthy()

  const detail = await openAccount(page)
  await detail.getByRole('button', { name: '上架', exact: true }).click()
  const confirm = page.getByRole('dialog', { name: `上架账号 ${account!.number}？` })
  // The first signed-in store of each platform is ticked.
  await confirm.getByRole('button', { name: '上架到 2 个店铺' }).click()
  await expect(page.getByText('已生成上架任务，共 2 条明细')).toBeVisible()

  // The 螃蟹 push waits for its QR code: the phone opens the page the code carries.
  let scanPath = ''
  await expect
    .poll(
      async () => {
        const auths = (await control('/_control/authorizations/pangxie')) as {
          status: string
          scanPath: string
        }[]
        scanPath = auths.findLast((auth) => auth.status === '待扫码')?.scanPath ?? ''
        return scanPath
      },
      { timeout: 30_000 },
    )
    .not.toBe('')
  const phone = await page.context().newPage()
  await phone.goto(`${sandbox!.origin}${scanPath}`)
  await phone.getByRole('button', { name: '确认授权' }).click()
  await phone.close()

  // The 盼之 product waits for its authorization, given from the store section.
  const panzhiCard = (await openAccount(page)).getByRole('listitem', { name: '盼之' })
  await expect
    .poll(
      async () => {
        const authorize = (await openAccount(page)).getByRole('button', { name: '去授权' })
        return authorize.count()
      },
      { timeout: 30_000 },
    )
    .toBe(1)
  await (await openAccount(page)).getByRole('button', { name: '去授权' }).click()
  await expect(page.getByText('盼之授权成功')).toBeVisible({ timeout: 20_000 })

  // The task center follows the task until both listings are on sale.
  const row = await watchTask(page, '上架')
  await expect(row.locator('[data-part="status"]')).toHaveText('成功', { timeout: 60_000 })
  const onSale = await openAccount(page)
  await expect(onSale.getByRole('listitem', { name: '螃蟹' }).getByText('上架中')).toBeVisible()
  await expect(panzhiCard.getByText('上架中')).toBeVisible()
})

test('a take-down waits for the login machine and runs once it is back', async ({ page }) => {
  await page.goto(`${service!.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await agent?.dispose()
  agent = undefined
  await expect
    .poll(
      async () => {
        const answer = await page.request.get(`${service!.origin}/api/v1/agents/current`)
        return ((await answer.json()) as { agent?: { online?: boolean } }).agent?.online
      },
      { timeout: 45_000 },
    )
    .toBe(false)

  const detail = await openAccount(page)
  await detail.getByRole('button', { name: '下架', exact: true }).click()
  const confirm = page.getByRole('dialog', { name: `下架账号 ${account!.number}？` })
  await confirm.getByRole('button', { name: '下架 2 个店铺' }).click()
  await expect(page.getByText('已生成下架任务，共 2 条明细')).toBeVisible()

  const row = await watchTask(page, '下架')
  await expect(row.locator('[data-part="status"]')).toHaveText('等待登录机', { timeout: 15_000 })

  agent = startAgent()
  await expect(row.locator('[data-part="status"]')).toHaveText('成功', { timeout: 60_000 })
  const list = await page.request.get(`${service!.origin}/api/v1/game-accounts/${account!.id}`)
  expect(((await list.json()) as { account: { status: string } }).account.status).toBe('待上架')
})

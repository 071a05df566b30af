import { expect, test } from '@playwright/test'
import { TestService } from './support/service'
import { serveInterfaceLocally } from './support/static'

const panelText = '暂时无法连接砺星号商工作台，服务恢复后自动重新连接'

test.describe('web edition start-up', () => {
  let service: TestService

  test.beforeAll(async () => {
    service = await TestService.start()
  })
  test.afterAll(async () => {
    await service.dispose()
  })

  test('loads from / and lands on sign-in with the platform name as title', async ({ page }) => {
    await page.goto(`${service.origin}/`)
    await expect(page).toHaveURL(/\/login(\?|$)/)
    await expect(page.getByRole('heading', { name: '欢迎回来' })).toBeVisible()
    await expect(page).toHaveTitle('砺星号商工作台')
    await expect(page.locator('html')).toHaveAttribute('data-platform', 'web')
  })

  test('a deep path is answered with the interface, which routes it', async ({ page }) => {
    const answer = await page.goto(`${service.origin}/accounts`)
    expect(answer?.status()).toBe(200)
    expect(answer?.headers()['content-type']).toContain('text/html')
    await expect(page).toHaveURL(/\/login\?redirect=(%2F|\/)accounts$/)
    await expect(page.getByRole('heading', { name: '欢迎回来' })).toBeVisible()
  })
})

test('with the service down the connection panel shows, and the interface recovers by itself', async ({
  page,
}) => {
  const service = await TestService.start()
  try {
    await service.stop()
    await serveInterfaceLocally(page)
    await page.goto(`${service.origin}/accounts`)

    await expect(page.getByText(panelText)).toBeVisible()
    await expect(page.getByRole('button', { name: '重新加载工作台' })).toBeVisible()

    // The panel keeps retrying every 3 s; once the service is back the guard goes on by itself.
    await page.waitForTimeout(1_000)
    await service.start()
    const back = Date.now()
    await expect(page.getByRole('heading', { name: '欢迎回来' })).toBeVisible({ timeout: 6_000 })
    expect(Date.now() - back).toBeLessThan(4_500)
    await expect(page.getByText(panelText)).toHaveCount(0)
  } finally {
    await service.dispose()
  }
})

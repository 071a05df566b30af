import { expect, test } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { signIn } from './support/signIn'

// A tenant's login machine comes online while the workbench is open; the header button shows
// it and brings its window forward.
test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()

test('the header shows the tenant login machine coming online and asks it to show its window', async ({
  page,
  request,
}) => {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts$/)

  const button = page.getByRole('button', { name: /^登录机/ })
  await expect(button).toContainText('未上线')
  await button.click()
  const panel = page.getByRole('region', { name: '登录机' })
  await expect(panel.getByText('尚未有登录机上线')).toBeVisible()
  await expect(panel.getByRole('button', { name: '打开登录机' })).toBeVisible()
  await expect(panel.getByRole('button', { name: '显示登录机窗口' })).toHaveCount(0)

  // The machine signs up from the signed-in workspace, then polls with its own token.
  const xsrf = (await page.context().cookies()).find((cookie) => cookie.name === 'XSRF-TOKEN')
  const signUp = await page.request.post(`${service.origin}/api/v1/agents/sessions`, {
    data: { deviceName: 'E2E-PC', version: '3.2.1' },
    headers: xsrf ? { 'X-XSRF-TOKEN': decodeURIComponent(xsrf.value) } : {},
  })
  expect(signUp.ok(), await signUp.text()).toBe(true)
  const { token } = (await signUp.json()) as { token: string }
  const poll = () =>
    request.get(`${service.origin}/api/v1/agent/commands`, {
      headers: { Authorization: `Bearer ${token}` },
    })
  expect((await poll()).ok()).toBe(true)

  await panel.getByRole('button', { name: '刷新登录机状态' }).click()
  await expect(button).toContainText('在线')
  await expect(panel.getByText('E2E-PC')).toBeVisible()
  await expect(panel.getByText('3.2.1')).toBeVisible()
  await expect(panel.getByText('上线时间')).toBeVisible()
  await expect(panel.getByRole('button', { name: '在本机打开' })).toBeVisible()

  await panel.getByRole('button', { name: '显示登录机窗口' }).click()
  await expect(page.getByText('已通知「E2E-PC」显示登录机窗口')).toBeVisible()
  // The machine finds the request on its next poll.
  const commands = (await (await poll()).json()) as { commands: { kind: string }[] }
  expect(commands.commands.map((command) => command.kind)).toContain('show-window')
})

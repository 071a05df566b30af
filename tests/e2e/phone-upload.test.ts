import { readFileSync } from 'node:fs'
import { join } from 'node:path'
import { expect, test, type Browser, type Page } from '@playwright/test'
import { demoPassword, demoServiceForFile } from './support/demo'
import { signIn } from './support/signIn'

test.describe.configure({ timeout: 90_000 })

const service = demoServiceForFile()
const picturePath = join(import.meta.dirname, 'fixtures/phone-picture.png')

interface Answer<T> {
  status: number
  body: T
}

/** A call of the signed-in page to the service, with the page's cross-site token. */
function call<T>(page: Page, method: string, path: string, body?: unknown): Promise<Answer<T>> {
  return page.evaluate(
    async ({ method, path, body }) => {
      const cookie = document.cookie
        .split(';')
        .map((part) => part.trim())
        .find((part) => part.startsWith('XSRF-TOKEN='))
      const headers: Record<string, string> = { 'Content-Type': 'application/json' }
      if (cookie) headers['X-XSRF-TOKEN'] = decodeURIComponent(cookie.slice('XSRF-TOKEN='.length))
      const answer = await fetch(`/api/v1${path}`, {
        method,
        headers,
        body: body === undefined ? undefined : JSON.stringify(body),
      })
      const text = await answer.text()
      return { status: answer.status, body: text ? JSON.parse(text) : null }
    },
    { method, path, body },
  )
}

async function signedIn(page: Page): Promise<void> {
  await page.goto(`${service.origin}/login`)
  await signIn(page, 'demo', demoPassword)
  await expect(page).toHaveURL(/\/accounts/)
}

/** A page in a phone-sized browser of its own (no cookies of the desktop). */
async function phonePage(browser: Browser): Promise<Page> {
  const context = await browser.newContext({
    viewport: { width: 390, height: 844 },
    deviceScaleFactor: 3,
    isMobile: true,
    hasTouch: true,
  })
  return context.newPage()
}

test('a phone sends a picture that the desktop then receives', async ({ page, browser }) => {
  await signedIn(page)
  const started = await call<{ id: string; token: string; lanHosts: string[] }>(
    page,
    'POST',
    '/phone-uploads',
    { label: '账号 e2e', purpose: 'cover' },
  )
  expect(started.status).toBe(201)
  const { id, token } = started.body

  const phone = await phonePage(browser)
  const profileCalls: string[] = []
  phone.on('request', (request) => {
    if (request.url().includes('platform-profile')) profileCalls.push(request.url())
  })
  await phone.goto(`${service.origin}/m/upload/${token}`)
  await expect(phone.getByText('账号 e2e · 传完后在电脑上查看')).toBeVisible()
  await expect(phone).toHaveTitle('手机扫码上传 · 砺星号商工作台')
  await expect(phone.getByText('砺星号商工作台', { exact: true })).toBeVisible()
  const columns = phone.getByRole('group', { name: '传到哪一栏' })
  await expect(columns.getByRole('button', { name: '首图' })).toHaveAttribute(
    'aria-pressed',
    'true',
  )
  await columns.getByRole('button', { name: '详情图' }).click()

  const chooser = phone.waitForEvent('filechooser')
  await phone.getByRole('button', { name: '从相册选择' }).click()
  await (await chooser).setFiles(picturePath)
  await expect(phone.getByText('已传 1 / 1 张')).toBeVisible()
  await expect(phone.getByText('已上传')).toBeVisible()
  expect(profileCalls).toEqual([])

  const polled = await call<{ received: number; items: unknown[] }>(
    page,
    'GET',
    `/phone-uploads/${id}`,
  )
  expect(polled.status).toBe(200)
  expect(polled.body).toEqual({
    received: 1,
    items: [
      {
        data: readFileSync(picturePath).toString('base64'),
        mimeType: 'image/png',
        purpose: 'product_detail',
      },
    ],
  })

  // Once the desktop has ended the upload the phone can send nothing more.
  expect((await call(page, 'DELETE', `/phone-uploads/${id}`)).status).toBe(204)
  const again = phone.waitForEvent('filechooser')
  await phone.getByRole('button', { name: '从相册选择' }).click()
  await (await again).setFiles(picturePath)
  await expect(phone.getByRole('alert')).toHaveText(
    '二维码已失效，请在电脑上重新打开「手机扫码上传」',
  )
  await expect(phone.getByText('已传 1 / 2 张')).toBeVisible()
  await expect(phone.getByRole('button', { name: '已失效' })).toBeDisabled()
  await expect(phone.getByRole('button', { name: '从相册选择' })).toBeDisabled()
  await expect(phone.getByRole('button', { name: '拍照上传' })).toBeDisabled()
  await phone.context().close()
})

test('an unknown link shows that it no longer works, without asking to sign in', async ({
  browser,
}) => {
  const phone = await phonePage(browser)
  await phone.goto(`${service.origin}/m/upload/${'0'.repeat(40)}`)
  await expect(phone.getByText('二维码已失效', { exact: true })).toBeVisible()
  await expect(phone.getByText('请在电脑上重新打开「手机扫码上传」再扫一次')).toBeVisible()
  await expect(phone).toHaveURL(/\/m\/upload\//)
  await phone.context().close()
})

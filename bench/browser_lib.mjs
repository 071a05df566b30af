// Shared by the interface benchmarks: Debian's Chromium, a production build of one benchmark
// page served by Vite, and the service on a scratch store with the demo data.
import { chromium } from '@playwright/test'
import { spawn } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'

export const repo = resolve(import.meta.dirname, '..')

export const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

/** Headless Chromium of the machine; never a downloaded one. */
export function launchChromium() {
  return chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking'],
  })
}

/**
 * The production build of the page `html` (a path in the repository), as users run the
 * interface, served on a free port: `{ origin, close }`.
 */
export async function servePage(html) {
  const { build, preview } = await import('vite')
  const outDir = mkdtempSync(join(tmpdir(), 'bench-page-'))
  const config = { root: repo, configFile: resolve(repo, 'vite.config.ts'), logLevel: 'error' }
  await build({
    ...config,
    build: { outDir, emptyOutDir: true, rollupOptions: { input: resolve(repo, html) } },
  })
  const server = await preview({
    ...config,
    build: { outDir },
    preview: { port: 0, host: '127.0.0.1', strictPort: false },
  })
  const { port } = server.httpServer.address()
  return {
    origin: `http://127.0.0.1:${port}`,
    async close() {
      await server.close()
      rmSync(outDir, { recursive: true, force: true })
    },
  }
}

function freePort() {
  return new Promise((done) => {
    const server = createServer()
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address()
      server.close(() => done(port))
    })
  })
}

/**
 * The service (SERVICE, default the build of `make build`) on a scratch store with the demo
 * data, each demo user's password `password`, serving `dist/`: `{ origin, stop }` once it
 * answers.
 */
export async function startDemoService(password) {
  const port = await freePort()
  const dataDir = mkdtempSync(join(tmpdir(), 'bench-service-'))
  const service = spawn(
    process.env.SERVICE ?? join(repo, 'build/bin/zo-zoradovu-service'),
    ['--listen', `127.0.0.1:${port}`, '--data', dataDir, '--web', join(repo, 'dist'), '--demo'],
    { env: { ...process.env, LX_DEMO_PASSWORD: password }, stdio: 'ignore' },
  )
  const origin = `http://127.0.0.1:${port}`
  for (let tries = 0; ; tries++) {
    try {
      if ((await fetch(`${origin}/api/v1/auth/status`)).ok) break
    } catch {
      if (tries > 100) throw new Error('service did not start')
    }
    await new Promise((done) => setTimeout(done, 100))
  }
  return {
    origin,
    stop() {
      service.kill('SIGTERM')
      rmSync(dataDir, { recursive: true, force: true })
    },
  }
}

/** Signs in as the demo dealer and waits for the inventory. */
export async function signInDemo(page, origin, password) {
  await page.goto(`${origin}/login`)
  await page.getByRole('combobox', { name: '登录账号' }).fill('demo')
  await page.keyboard.press('Escape')
  await page.getByLabel('密码', { exact: true }).click()
  await page.getByLabel('密码', { exact: true }).fill(password)
  await page.getByRole('button', { name: '登录', exact: true }).click()
  await page.waitForURL(/\/accounts$/)
}

/**
 * A page of the inventory whose list answers are noted as they arrive, their bodies read
 * (`window.__listAnswers`: the arrival times).
 */
export async function inventoryPage(browser) {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } })
  page.on('pageerror', (error) => console.error('page error', error))
  await page.addInitScript(() => {
    const original = window.fetch.bind(window)
    window.__listAnswers = []
    window.fetch = async (input, init) => {
      const response = await original(input, init)
      const url = typeof input === 'string' ? input : input.url
      if (!/\/api\/v1\/game-accounts\?/.test(url)) return response
      const body = await response.text()
      window.__listAnswers.push(performance.now())
      return new Response(body, { status: response.status, headers: response.headers })
    }
  })
  return page
}

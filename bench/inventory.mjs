// Prints how long the inventory screen takes from the list answer (its body read)
// to the rendered page of 100 rows, in Chromium against the real service with the
// demo data and the production build. Target: ≤ 100 ms (median).
import { chromium } from '@playwright/test'
import { spawn } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'

const repo = resolve(import.meta.dirname, '..')
const rounds = Number(process.env.ROUNDS ?? 15)
const pageSize = Number(process.env.SIZE ?? 100)
const password = 'Bench-pass-2026'

const port = await new Promise((done) => {
  const server = createServer()
  server.listen(0, '127.0.0.1', () => {
    const { port } = server.address()
    server.close(() => done(port))
  })
})
const dataDir = mkdtempSync(join(tmpdir(), 'inventory-bench-'))
const service = spawn(
  join(repo, 'build/bin/zo-zoradovu-service'),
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

const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)]

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking'],
})
try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } })
  // Each list answer's body is read before the screen gets it; its arrival time is kept.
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
  await page.goto(`${origin}/login`)
  await page.getByRole('combobox', { name: '登录账号' }).fill('demo')
  await page.keyboard.press('Escape')
  await page.getByLabel('密码', { exact: true }).click()
  await page.getByLabel('密码', { exact: true }).fill(password)
  await page.getByRole('button', { name: '登录', exact: true }).click()
  await page.waitForURL(/\/workbench$/)
  await page.getByRole('navigation').getByRole('link', { name: '账号管理' }).click()
  const table = page.getByRole('table', { name: '账号数据' })
  await table.getByRole('row').nth(20).waitFor()
  // All seven statuses so that a page holds 100 rows.
  await page.getByRole('tab', { name: '回收管理' }).click()
  await page.getByLabel('每页条数').selectOption(String(pageSize))
  await table.getByRole('row').nth(pageSize).waitFor()

  const times = []
  for (let round = 0; round < rounds + 2; round++) {
    const took = await page.evaluate(async (size) => {
      const before = window.__listAnswers.length
      const rows = () => document.querySelectorAll('table[aria-label="账号数据"] tbody tr').length
      document.querySelector('button[aria-label="刷新"]').click()
      // Wait for the answer, then for 100 rows, then for the frame that shows them.
      while (window.__listAnswers.length === before) await new Promise(requestAnimationFrame)
      const arrived = window.__listAnswers[before]
      while (rows() < size) await new Promise((done) => setTimeout(done, 0))
      await new Promise(requestAnimationFrame)
      return performance.now() - arrived
    }, pageSize)
    if (round >= 2) times.push(took) // two warm-up rounds
  }
  if (process.env.PROFILE) {
    // PROFILE=1: the heaviest functions (inclusive time) of one more refresh.
    const cdp = await page.context().newCDPSession(page)
    await cdp.send('Profiler.enable')
    await cdp.send('Profiler.start')
    await page.evaluate(async () => {
      const before = window.__listAnswers.length
      document.querySelector('button[aria-label="刷新"]').click()
      while (window.__listAnswers.length === before) await new Promise(requestAnimationFrame)
      await new Promise((done) => setTimeout(done, 1000))
    })
    const { profile } = await cdp.send('Profiler.stop')
    const byId = new Map(profile.nodes.map((node) => [node.id, node]))
    const parent = new Map()
    for (const node of profile.nodes)
      for (const child of node.children ?? []) parent.set(child, node.id)
    const inclusive = new Map()
    profile.samples.forEach((id, i) => {
      const seen = new Set()
      for (let at = id; at !== undefined; at = parent.get(at)) {
        const frame = byId.get(at).callFrame
        const key = `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}:${frame.columnNumber}`
        if (seen.has(key)) continue
        seen.add(key)
        inclusive.set(key, (inclusive.get(key) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000)
      }
    })
    const top = [...inclusive].sort((a, b) => b[1] - a[1]).slice(0, 30)
    console.log(top.map(([key, ms]) => `${ms.toFixed(1)} ms ${key}`).join('\n'))
  }
  const m = median(times)
  console.log(`Inventory page of 100 rows, answer to rendered frame, ${rounds} rounds`)
  console.log(
    `median ${m.toFixed(1)} ms, best ${Math.min(...times).toFixed(1)} ms, worst ${Math.max(...times).toFixed(1)} ms (target ≤ 100 ms: ${m <= 100 ? 'met' : 'MISSED'})`,
  )
} finally {
  await browser.close()
  service.kill('SIGTERM')
  rmSync(dataDir, { recursive: true, force: true })
}

// Prints the gzip size of everything the first screen (the sign-in page) loads, resource by
// resource, measured in Chromium against the real service serving the web edition.
import { chromium } from '@playwright/test'
import { spawn } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { gzipSync } from 'node:zlib'

const repo = resolve(import.meta.dirname, '..')
const port = 18000 + Math.floor(Math.random() * 1000)
const origin = `http://127.0.0.1:${port}`
const data = mkdtempSync(join(tmpdir(), 'lx-bench-'))
const service = spawn(
  join(repo, 'build/bin/zo-zoradovu-service'),
  ['--listen', `127.0.0.1:${port}`, '--data', data, '--web', join(repo, 'dist')],
  { stdio: 'ignore' },
)

try {
  for (let i = 0; i < 100; i++) {
    try {
      if ((await fetch(`${origin}/api/v1/auth/status`)).ok) break
    } catch {}
    await new Promise((r) => setTimeout(r, 50))
  }
  const browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking'],
  })
  const page = await browser.newPage()
  const sizes = []
  page.on('response', async (answer) => {
    const url = new URL(answer.url())
    if (url.pathname.startsWith('/api/')) return
    try {
      const body = await answer.body()
      sizes.push({
        path: url.pathname,
        raw: body.length,
        gzip: gzipSync(body, { level: 9 }).length,
      })
    } catch {}
  })
  await page.goto(`${origin}/login`, { waitUntil: 'networkidle' })
  await browser.close()
  let total = 0
  for (const { path, raw, gzip } of sizes.sort((a, b) => b.gzip - a.gzip)) {
    total += gzip
    console.log(
      `${(gzip / 1024).toFixed(1).padStart(8)} KB gzip ${(raw / 1024).toFixed(1).padStart(8)} KB raw  ${path}`,
    )
  }
  console.log(
    `first screen: ${(total / 1024).toFixed(1)} KB gzip in ${sizes.length} resources (target ≤ 300 KB)`,
  )
} finally {
  service.kill('SIGTERM')
  rmSync(data, { recursive: true, force: true })
}

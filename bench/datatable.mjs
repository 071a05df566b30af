// Prints DataTable timings measured in Chromium: rendering a page of 100 rows × 20
// columns, and a client sort of 10 000 local rows (sort change to laid-out page).
// Targets: ≤ 50 ms and ≤ 100 ms (medians), measured on the production build.
import { chromium } from '@playwright/test'
import { resolve } from 'node:path'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join } from 'node:path'
import { build, preview } from 'vite'

const repo = resolve(import.meta.dirname, '..')
const rounds = Number(process.env.ROUNDS ?? 15)

// The production build of the benchmark page, as users run the interface.
const outDir = mkdtempSync(join(tmpdir(), 'datatable-bench-'))
const config = { root: repo, configFile: resolve(repo, 'vite.config.ts'), logLevel: 'error' }
await build({
  ...config,
  build: {
    outDir,
    emptyOutDir: true,
    rollupOptions: { input: resolve(repo, 'bench/datatable.html') },
  },
})
const server = await preview({
  ...config,
  build: { outDir },
  preview: { port: 0, host: '127.0.0.1', strictPort: false },
})
const { port } = server.httpServer.address()

const median = (values) => {
  const sorted = [...values].sort((a, b) => a - b)
  return sorted[Math.floor(sorted.length / 2)]
}
const line = (name, values, target) => {
  const m = median(values)
  console.log(
    `${name}: median ${m.toFixed(1)} ms, best ${Math.min(...values).toFixed(1)} ms, worst ${Math.max(...values).toFixed(1)} ms (target ≤ ${target} ms: ${m <= target ? 'met' : 'MISSED'})`,
  )
}

const browser = await chromium.launch({
  executablePath: '/usr/bin/chromium',
  args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking'],
})
try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } })
  await page.goto(`http://127.0.0.1:${port}/bench/datatable.html`)
  await page.waitForFunction(() => typeof window.runBench === 'function', null, { timeout: 60_000 })
  await page.evaluate(() => window.runBench(2)) // warm-up
  const { render, sort, script } = await page.evaluate((n) => window.runBench(n), rounds)
  console.log(`DataTable in Chromium, ${rounds} rounds each`)
  line('render 100 rows × 20 columns', render, 50)
  line('  of which script (mount to next tick)', script.slice(-rounds), 50)
  line('client sort of 10 000 rows', sort, 100)
} finally {
  await browser.close()
  await server.close()
  rmSync(outDir, { recursive: true, force: true })
}

// Prints DataTable timings measured in Chromium: rendering a page of 100 rows × 20
// columns, and a client sort of 10 000 local rows (sort change to laid-out page).
// Targets: ≤ 50 ms and ≤ 100 ms (medians), measured on the production build.
import { launchChromium, median, servePage } from './browser_lib.mjs'

const rounds = Number(process.env.ROUNDS ?? 15)

const server = await servePage('bench/datatable.html')

const line = (name, values, target) => {
  const m = median(values)
  console.log(
    `${name}: median ${m.toFixed(1)} ms, best ${Math.min(...values).toFixed(1)} ms, worst ${Math.max(...values).toFixed(1)} ms (target ≤ ${target} ms: ${m <= target ? 'met' : 'MISSED'})`,
  )
}

const browser = await launchChromium()
try {
  const page = await browser.newPage({ viewport: { width: 1600, height: 1000 } })
  await page.goto(`${server.origin}/bench/datatable.html`)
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
}

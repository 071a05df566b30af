// Prints how long the inventory screen takes from the list answer (its body read) to the
// first painted screen of the new page and to all 100 rows drawn, turning pages in Chromium
// against the real service with the demo data and the production build. Target: ≤ 100 ms
// (median). From the click to the answer the table shows its loading panel at the height of
// the rows it replaces; the timings start at the answer, when the rows can first be drawn.
// VERBOSE=1 prints each turn, METRICS=1 the main thread's time by kind, PROFILE=1 the heaviest
// functions of one more turn.
// The reference, measured in the same page: Chromium's own time for the same rows and columns
// as a static HTML table (each cell's text, the cells' own classes, the page's CSS), from its
// insertion to the frame that shows it (layout included). Target: ours ≤ 1.5 × the reference.
import {
  inventoryPage,
  launchChromium,
  median,
  signInDemo,
  startDemoService,
} from './browser_lib.mjs'

const rounds = Number(process.env.ROUNDS ?? 15)
const pageSize = Number(process.env.SIZE ?? 100)
const password = 'Bench-pass-2026'

const service = await startDemoService(password)
const origin = service.origin

const browser = await launchChromium()
try {
  const page = await inventoryPage(browser)
  await signInDemo(page, origin, password)
  await page.getByRole('navigation').getByRole('link', { name: '账号管理' }).click()
  const table = page.getByRole('table', { name: '账号数据' })
  await table.getByRole('row').nth(20).waitFor()
  // All seven statuses so that a page holds 100 rows.
  await page.getByRole('tab', { name: '回收管理' }).click()
  await page.getByLabel('每页条数').selectOption(String(pageSize))
  await table.getByRole('row').nth(pageSize).waitFor()

  // Each round turns the page (forward, then back), so 100 new rows replace the shown ones.
  const turnPage = (size, label) =>
    page.evaluate(
      async ({ size, label }) => {
        const before = window.__listAnswers.length
        const body = () => document.querySelector('table[aria-label="账号数据"] tbody')
        // While a page loads, its loading panel (a state row) stands in for the rows.
        const rows = () => body().querySelectorAll('tr:not([data-table-state])')
        const firstRow = () => rows()[0]?.textContent ?? ''
        const shown = firstRow()
        document.querySelector(`nav[aria-label="分页"] button[aria-label="${label}"]`).click()
        // Wait for the answer, then for the new first rows and the frame that shows them, then
        // for all the rows and their frame.
        while (window.__listAnswers.length === before) await new Promise(requestAnimationFrame)
        const arrived = window.__listAnswers[before]
        while (firstRow() === shown || firstRow() === '')
          await new Promise((done) => setTimeout(done, 0))
        await new Promise(requestAnimationFrame)
        const firstScreen = performance.now() - arrived
        while (rows().length < size) await new Promise((done) => setTimeout(done, 0))
        await new Promise(requestAnimationFrame)
        return { firstScreen, all: performance.now() - arrived }
      },
      { size, label },
    )

  const times = []
  const firstScreens = []
  for (let round = 0; round < rounds + 2; round++) {
    const took = await turnPage(pageSize, round % 2 === 0 ? '下一页' : '上一页')
    if (round < 2) continue // two warm-up rounds
    times.push(took.all)
    firstScreens.push(took.firstScreen)
    if (process.env.VERBOSE) console.log(round, took.firstScreen.toFixed(0), took.all.toFixed(0))
  }
  if (process.env.METRICS) {
    // Where the main thread's time goes over a few page turns.
    const cdp = await page.context().newCDPSession(page)
    await cdp.send('Performance.enable')
    const read = async () =>
      Object.fromEntries(
        (await cdp.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]),
      )
    const before = await read()
    for (let turn = 0; turn < 4; turn++)
      await turnPage(pageSize, turn % 2 === 0 ? '下一页' : '上一页')
    const after = await read()
    for (const name of [
      'TaskDuration',
      'ScriptDuration',
      'RecalcStyleDuration',
      'LayoutDuration',
      'LayoutCount',
      'RecalcStyleCount',
      'Nodes',
      'JSHeapUsedSize',
    ])
      console.log(
        name,
        ((after[name] - before[name]) / (name.endsWith('Duration') ? 4 / 1000 : 4)).toFixed(1),
        name.endsWith('Duration') ? 'ms per turn' : 'per turn',
      )
  }
  if (process.env.PROFILE) {
    // The heaviest functions of one more turn, inclusive and own time.
    const cdp = await page.context().newCDPSession(page)
    await cdp.send('Profiler.enable')
    await cdp.send('Profiler.start')
    await turnPage(pageSize, rounds % 2 === 0 ? '下一页' : '上一页')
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
    const own = new Map()
    profile.samples.forEach((id, i) => {
      const frame = byId.get(id).callFrame
      const key = `${frame.functionName || '(anonymous)'} ${frame.url.split('/').pop()}:${frame.lineNumber}`
      own.set(key, (own.get(key) ?? 0) + (profile.timeDeltas[i] ?? 0) / 1000)
    })
    const show = (title, times) =>
      console.log(
        `${title}\n` +
          [...times]
            .sort((a, b) => b[1] - a[1])
            .slice(0, 30)
            .map(([key, ms]) => `${ms.toFixed(1)} ms ${key}`)
            .join('\n'),
      )
    show('inclusive', inclusive)
    show('self', own)
  }
  // The reference: the two pages just shown, as plain HTML tables with the same CSS, inserted
  // in turn in place of the screen's table.
  const pages = []
  for (const label of ['下一页', '上一页']) {
    await turnPage(pageSize, label)
    pages.push(
      await page.evaluate(() => {
        const rows = document.querySelectorAll('table[aria-label="账号数据"] tbody tr')
        const escape = (text) =>
          text.replace(
            /[&<>"]/g,
            (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;' })[c],
          )
        return [...rows]
          .map(
            (row) =>
              `<tr class="${row.className}">` +
              [...row.cells]
                .map(
                  (cell) => `<td class="${cell.className}">${escape(cell.textContent ?? '')}</td>`,
                )
                .join('') +
              '</tr>',
          )
          .join('')
      }),
    )
  }
  const reference = await page.evaluate(
    async ({ pages, rounds }) => {
      const shown = document.querySelector('table[aria-label="账号数据"]')
      const table = shown.cloneNode(false)
      table.removeAttribute('aria-label')
      table.append(shown.tHead.cloneNode(true), document.createElement('tbody'))
      shown.style.display = 'none'
      shown.after(table)
      const times = []
      for (let round = 0; round < rounds + 2; round++) {
        const started = performance.now()
        table.tBodies[0].innerHTML = pages[round % 2]
        await new Promise(requestAnimationFrame)
        void table.offsetHeight
        if (round >= 2) times.push(performance.now() - started)
      }
      table.remove()
      shown.style.display = ''
      return times
    },
    { pages, rounds },
  )

  const m = median(times)
  const r = median(reference)
  console.log(`Inventory page of ${pageSize} rows, from the list answer, ${rounds} page turns`)
  const f = median(firstScreens)
  console.log(
    `first screen shown: median ${f.toFixed(1)} ms, best ${Math.min(...firstScreens).toFixed(1)} ms, worst ${Math.max(...firstScreens).toFixed(1)} ms (target ≤ 100 ms: ${f <= 100 ? 'met' : 'MISSED'})`,
  )
  console.log(
    `all rows drawn: median ${m.toFixed(1)} ms, best ${Math.min(...times).toFixed(1)} ms, worst ${Math.max(...times).toFixed(1)} ms `,
  )
  console.log(
    `reference, the same rows as a static HTML table: median ${r.toFixed(1)} ms, best ${Math.min(...reference).toFixed(1)} ms`,
  )
  console.log(
    `ours / reference: first screen ${(f / r).toFixed(2)}×, all rows ${(m / r).toFixed(2)}× (target ≤ 1.5×: ${m / r <= 1.5 ? 'met' : 'MISSED'})`,
  )
} finally {
  await browser.close()
  service.stop()
}

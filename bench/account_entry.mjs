// Prints how fast a dealer enters accounts, in Chromium against the real service with the demo
// data and the production build (median of ROUNDS, default 20):
// - open: from Alt+N on the inventory to the entry's login field being focusable (target
//   ≤ 150 ms);
// - save: from the click on "保存入库" to the new account's row drawn in the inventory behind
//   the dialog (target ≤ 300 ms);
// - reference, measured in the same page: the inventory's own reload alone (the event a save
//   raises, to the list answer's rows drawn).
import {
  inventoryPage,
  launchChromium,
  median,
  signInDemo,
  startDemoService,
} from './browser_lib.mjs'

const rounds = Number(process.env.ROUNDS ?? 20)
const password = 'Bench-pass-2026'

const service = await startDemoService(password)

const ms = (value) => `${value.toFixed(1)} ms`

const browser = await launchChromium()
try {
  const page = await inventoryPage(browser)
  await signInDemo(page, service.origin, password)
  const table = page.getByRole('table', { name: '账号数据' })
  await table.getByRole('row').nth(5).waitFor()
  const dialog = page.getByRole('dialog', { name: '录入账号' })
  const login = dialog.getByPlaceholder('请输入游戏账号')

  // Every time is taken in the page: a watcher started just before the key or the click
  // notes the first frame in which its condition holds.
  const watch = (condition, argument) =>
    page.evaluate(
      ([source, value]) => {
        const holds = new Function('value', `return (${source})(value)`)
        window.__watched = new Promise((done) => {
          const start = performance.now()
          const tick = () =>
            holds(value) ? done(performance.now() - start) : requestAnimationFrame(tick)
          requestAnimationFrame(tick)
        })
      },
      [condition.toString(), argument],
    )
  const watched = () => page.evaluate(() => window.__watched)

  // Open: to the frame where the login field is shown, enabled and focused.
  const loginFocused = () => {
    const field = document.querySelector('input[placeholder="请输入游戏账号"]')
    return !!field && !field.disabled && !!field.offsetParent && document.activeElement === field
  }
  const opens = []
  for (let round = 0; round <= rounds; round++) {
    await watch(loginFocused)
    await page.keyboard.press('Alt+N')
    const elapsed = await watched()
    if (round > 0) opens.push(elapsed)
    await page.keyboard.press('Escape')
    await dialog.waitFor({ state: 'hidden' })
  }

  // Save: one account per round; continuous entry keeps the dialog open on the same game.
  const choose = async (label, option) => {
    await dialog.getByRole('combobox', { name: label, exact: true }).click()
    await page.getByRole('option', { name: option, exact: true }).click()
  }
  await page.keyboard.press('Alt+N')
  await login.waitFor()
  await choose('游戏', '三角洲行动')
  await choose('账号类型', '安卓QQ')
  const saves = []
  for (let round = 0; round <= rounds; round++) {
    const name = `bench-entry-${Date.now()}-${round}`
    await login.fill(name)
    await dialog.getByPlaceholder('请输入游戏密码').fill('secret-pass')
    await choose('实名状态', '可二次')
    await watch((text) => {
      for (const row of document.querySelectorAll('table[aria-label="账号数据"] tr')) {
        if (row.textContent.includes(text)) return true
      }
      return false
    }, name)
    await dialog.getByRole('button', { name: '保存入库', exact: true }).click()
    const elapsed = await watched()
    if (round > 0) saves.push(elapsed)
    await login.waitFor()
  }
  await dialog.getByRole('button', { name: '取消', exact: true }).click()
  await dialog.waitFor({ state: 'hidden' })

  // Reference: the reload a save raises, alone, to the frame after its answer.
  const reloads = []
  for (let round = 0; round <= rounds; round++) {
    const elapsed = await page.evaluate(
      () =>
        new Promise((done) => {
          const before = window.__listAnswers.length
          const start = performance.now()
          window.dispatchEvent(new CustomEvent('account-created', { detail: { id: 'bench' } }))
          const wait = () => {
            if (window.__listAnswers.length === before) return requestAnimationFrame(wait)
            requestAnimationFrame(() =>
              requestAnimationFrame(() => done(performance.now() - start)),
            )
          }
          wait()
        }),
    )
    if (round > 0) reloads.push(elapsed)
  }

  console.log(`entry open (Alt+N → login field focused), median of ${rounds}: ${ms(median(opens))}`)
  console.log(`save one account (click → row drawn), median of ${rounds}:  ${ms(median(saves))}`)
  console.log(`reference: inventory reload alone, median of ${rounds}:    ${ms(median(reloads))}`)
  console.log('targets: open ≤ 150 ms, save ≤ 300 ms')
} finally {
  await browser.close()
  service.stop()
}

// The desktop program itself, under Xvfb, against the reference service.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import {
  Child,
  ScratchHome,
  WebDriver,
  driveDesktop,
  shellBin,
  startService,
  waitFor,
  windowTitle,
  windowsTitled,
} from './harness'

let home: ScratchHome
let service: Child

beforeAll(async () => {
  if (!process.env.DISPLAY) throw new Error('no X display: run the desktop tests under xvfb-run')
  home = await ScratchHome.create()
  const started = await startService(home)
  service = started.child
  await home.writeSettings({ serviceOrigin: started.origin })
})

afterAll(async () => {
  await service?.stop()
  await home?.remove()
})

describe('main window', () => {
  it('appears by itself within 3 s when every window operation is refused', async () => {
    const shell = Child.start(shellBin, [], {
      ...home.env,
      LX_SHELL_REFUSE_WINDOW_OPS: '1',
      LX_SHELL_TRACE_STARTUP: '1',
    })
    try {
      await waitFor('the window to be created', 10_000, async () =>
        shell.text().includes('startup window-created') ? true : undefined,
      )
      const created = Date.now()
      const windows = await waitFor('a visible main window', 3500, async () => {
        const found = await windowsTitled(windowTitle)
        return found.some((window) => window.viewable) ? found : undefined
      })
      expect(Date.now() - created).toBeLessThanOrEqual(3500) // 3 s timer + X server and polling
      expect(windows.filter((window) => window.viewable)).toHaveLength(1)
    } finally {
      await shell.stop()
    }
  })

  it('is shown by the shell as soon as the interface has content', async () => {
    // The page cannot show the window (its operations are refused) and the fallback is far off:
    // the shell shows it on the interface root's first content. The page was started before the
    // window existed.
    const shell = Child.start(shellBin, [], {
      ...home.env,
      LX_SHELL_REFUSE_WINDOW_OPS: '1',
      LX_SHELL_SHOW_FALLBACK_MS: '600000',
      LX_SHELL_TRACE_STARTUP: '1',
    })
    try {
      await waitFor('the window to be mapped', 15_000, async () =>
        shell.text().includes('startup window-mapped') ? true : undefined,
      )
      const events = [...shell.text().matchAll(/startup (\S+)/g)].map((match) => match[1])
      expect(events).toContain('window-shown-on-first-content')
      expect(events).not.toContain('window-shown-by-fallback')
      const order = ['page-started', 'window-created', 'first-content', 'window-mapped']
      expect(events.filter((event) => order.includes(event))).toEqual(order)
    } finally {
      await shell.stop()
    }
  })
})

describe('under WebKitWebDriver', () => {
  let driver: WebDriver
  let stopDriver: (() => Promise<void>) | undefined

  beforeAll(async () => {
    ;({ driver, stop: stopDriver } = await driveDesktop(home))
  })

  afterAll(async () => {
    await stopDriver?.()
  })

  it('loads the interface on a deep path', async () => {
    // Mark the start page's document so that the new one is told apart from it.
    await driver.execute('window.__lxStartPage = true')
    await driver.navigate('zo://app/accounts')
    const page = await waitFor('the interface to render', 15_000, async () => {
      const state = await driver.execute<{
        fresh: boolean
        title: string
        app: number
        url: string
      }>(
        `const app = document.getElementById('app');
         return { fresh: !window.__lxStartPage, title: document.title, url: location.href,
                  app: app ? app.innerHTML.trim().length : -1 };`,
      )
      return state.fresh && state.app > 0 && state.title !== '' ? state : undefined
    })
    // The router keeps the deep path (or, signed out, the sign-in page remembers it).
    expect(page.url).toMatch(/^zo:\/\/app\/.*accounts/)
  })

  it('answers granted operations and refuses the rest', async () => {
    const invoke = (op: string) =>
      driver.executeAsync<string>(
        `const done = arguments[arguments.length - 1];
         window.__LX_SHELL__.invoke(arguments[0]).then(
           (value) => done('resolved: ' + value),
           (error) => done('rejected: ' + error.message));`,
        [op],
      )
    expect(await invoke('app.version')).toBe('resolved: 0.0.1-alpha.1')
    expect(await invoke('fs.readFile')).toBe('rejected: operation not permitted: fs.readFile')
  })
})

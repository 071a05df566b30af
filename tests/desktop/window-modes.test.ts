// The window follows the screen: compact on sign-in, maximised in the workbench.
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { Child, ScratchHome, WebDriver, driveDesktop, startService, waitFor } from './harness'

const demoPassword = 'Demo-pass-2026'

let home: ScratchHome
let service: Child
let windowManager: Child
let driver: WebDriver
let stopDriver: (() => Promise<void>) | undefined

/** Calls a granted native operation through the page's bridge. */
function invoke<T>(op: string): Promise<T> {
  return driver.executeAsync<T>(
    `const done = arguments[arguments.length - 1];
     window.__LX_SHELL__.invoke(arguments[0]).then(done, (error) => done({ error: error.message }));`,
    [op],
  )
}

beforeAll(async () => {
  if (!process.env.DISPLAY) throw new Error('no X display: run the desktop tests under xvfb-run')
  home = await ScratchHome.create()
  // Maximising is the window manager's job on X11.
  windowManager = Child.start('openbox', ['--sm-disable'], home.env)
  const started = await startService(home, ['--demo'], { LX_DEMO_PASSWORD: demoPassword })
  service = started.child
  await home.writeSettings({ serviceOrigin: started.origin })

  ;({ driver, stop: stopDriver } = await driveDesktop(home))
})

afterAll(async () => {
  await stopDriver?.()
  await service?.stop()
  await windowManager?.stop()
  await home?.remove()
})

describe('window modes', () => {
  it('is 800 x 600 and fixed on sign-in, maximised from 1152 x 720 after signing in', async () => {
    await driver.navigate('zo://app/login')
    const compact = await waitFor('the compact sign-in window', 15_000, async () => {
      const size = await invoke<{ width: number; height: number }>('window.innerSize')
      const resizable = await invoke<boolean>('window.isResizable')
      const ready = await driver.execute<boolean>(
        `return !!document.querySelector('input[autocomplete="username"], input[name="username"]')`,
      )
      return ready && size.width === 800 && size.height === 600 && resizable === false
        ? { size, resizable }
        : undefined
    })
    expect(compact.size).toEqual({ width: 800, height: 600 })

    await driver.executeAsync(
      `const done = arguments[arguments.length - 1];
       const [name, password] = arguments;
       const set = (input, value) => {
         input.focus();
         input.value = value;
         input.dispatchEvent(new Event('input', { bubbles: true }));
       };
       const fields = [...document.querySelectorAll('input')];
       const user = fields.find((f) => f.type === 'text' || f.autocomplete === 'username');
       const secret = fields.find((f) => f.type === 'password');
       set(user, name);
       secret.focus();
       setTimeout(() => {
         set(secret, password);
         const submit = [...document.querySelectorAll('button')].find((b) => b.textContent.trim() === '登录');
         submit.click();
         done(true);
       }, 50);`,
      ['demo', demoPassword],
    )

    const workbench = await waitFor('the maximised workbench window', 15_000, async () => {
      const url = await driver.currentUrl()
      const maximized = await invoke<boolean>('window.isMaximized')
      const size = await invoke<{ width: number; height: number }>('window.innerSize')
      return url.endsWith('/accounts') && maximized === true ? { size } : undefined
    })
    expect(await invoke<boolean>('window.isResizable')).toBe(true)
    expect(workbench.size.width).toBeGreaterThanOrEqual(1152)
    expect(workbench.size.height).toBeGreaterThanOrEqual(720)
  })
})

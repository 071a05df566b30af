// Helpers for driving the real desktop program: child processes, free ports, X windows and a
// minimal WebDriver client. Node built-ins only.
import { type ChildProcess, execFile, spawn } from 'node:child_process'
import { mkdir, mkdtemp, rm, writeFile } from 'node:fs/promises'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { promisify } from 'node:util'

const run = promisify(execFile)

export const repoRoot = path.resolve(import.meta.dirname, '../..')
export const shellBin = process.env.LX_SHELL_BIN ?? path.join(repoRoot, 'build/bin/zo-zoradovu')
export const serviceBin =
  process.env.LX_SERVICE_BIN ?? path.join(repoRoot, 'build/bin/zo-zoradovu-service')
export const windowTitle = '砺星号商工作台'

export const sleep = (ms: number) => new Promise((resolve) => setTimeout(resolve, ms))

export async function freePort(): Promise<number> {
  return new Promise((resolve, reject) => {
    const server = createServer()
    server.once('error', reject)
    server.listen(0, '127.0.0.1', () => {
      const address = server.address()
      const port = typeof address === 'object' && address ? address.port : 0
      server.close(() => resolve(port))
    })
  })
}

/** Polls `probe` until it returns a value other than undefined, or fails after `timeoutMs`. */
export async function waitFor<T>(
  what: string,
  timeoutMs: number,
  probe: () => Promise<T | undefined>,
  intervalMs = 100,
): Promise<T> {
  const deadline = Date.now() + timeoutMs
  let lastError: unknown
  for (;;) {
    try {
      const value = await probe()
      if (value !== undefined) return value
    } catch (error) {
      lastError = error
    }
    if (Date.now() > deadline) {
      throw new Error(`timed out waiting for ${what}${lastError ? `: ${String(lastError)}` : ''}`)
    }
    await sleep(intervalMs)
  }
}

/** A started child process whose output is kept for diagnostics. */
export class Child {
  readonly output: string[] = []
  readonly exited: Promise<number | null>

  constructor(readonly process: ChildProcess) {
    const keep = (chunk: Buffer) => this.output.push(chunk.toString())
    process.stdout?.on('data', keep)
    process.stderr?.on('data', keep)
    this.exited = new Promise((resolve) => process.once('exit', (code) => resolve(code)))
  }

  static start(command: string, args: string[], env: NodeJS.ProcessEnv): Child {
    return new Child(spawn(command, args, { env, stdio: ['ignore', 'pipe', 'pipe'] }))
  }

  text(): string {
    return this.output.join('')
  }

  async stop(): Promise<void> {
    if (this.process.exitCode !== null || this.process.signalCode !== null) return
    this.process.kill('SIGTERM')
    const stopped = await Promise.race([
      this.exited.then(() => true),
      sleep(3000).then(() => false),
    ])
    if (!stopped) this.process.kill('SIGKILL')
    await this.exited
  }
}

/** A scratch home for one run of the program: XDG directories and the settings file. */
export class ScratchHome {
  private constructor(readonly dir: string) {}

  static async create(): Promise<ScratchHome> {
    return new ScratchHome(await mkdtemp(path.join(tmpdir(), 'lx-desktop-')))
  }

  get env(): NodeJS.ProcessEnv {
    return {
      ...process.env,
      XDG_CONFIG_HOME: path.join(this.dir, 'config'),
      XDG_DATA_HOME: path.join(this.dir, 'data'),
      XDG_CACHE_HOME: path.join(this.dir, 'cache'),
    }
  }

  async writeSettings(settings: object): Promise<void> {
    const dir = path.join(this.dir, 'config', 'zo-zoradovu')
    await mkdir(dir, { recursive: true })
    await writeFile(path.join(dir, 'settings.json'), JSON.stringify(settings))
  }

  async remove(): Promise<void> {
    // The program's helper processes may still be flushing caches as they exit.
    await rm(this.dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 })
  }
}

/** Starts the reference service on a free port and waits until it answers. */
export async function startService(
  home: ScratchHome,
  args: string[] = [],
  env: NodeJS.ProcessEnv = {},
): Promise<{ child: Child; origin: string }> {
  const port = await freePort()
  const origin = `http://127.0.0.1:${port}`
  const child = Child.start(
    serviceBin,
    ['--listen', `127.0.0.1:${port}`, '--data', path.join(home.dir, 'service'), ...args],
    { ...home.env, ...env },
  )
  await waitFor('the service', 15_000, async () => {
    if (child.process.exitCode !== null) throw new Error(`service exited: ${child.text()}`)
    const answer = await fetch(`${origin}/api/v1/auth/status`)
    return answer.status > 0 ? true : undefined
  })
  return { child, origin }
}

export interface XWindow {
  id: string
  title: string
  viewable: boolean
}

/** Top-level windows with the given title, and whether each is mapped and viewable. */
export async function windowsTitled(title: string): Promise<XWindow[]> {
  const { stdout } = await run('xwininfo', ['-root', '-tree'])
  const found: XWindow[] = []
  for (const line of stdout.split('\n')) {
    const match = /^\s*(0x[0-9a-f]+) "(.*)":/.exec(line)
    if (!match || match[2] !== title) continue
    const info = await run('xwininfo', ['-id', match[1]])
    found.push({
      id: match[1],
      title: match[2],
      viewable: /Map State:\s+IsViewable/.test(info.stdout),
    })
  }
  return found
}

/** Just enough of the W3C WebDriver protocol for these tests. */
export class WebDriver {
  private constructor(
    private readonly base: string,
    readonly sessionId: string,
  ) {}

  static async waitReady(base: string): Promise<void> {
    await waitFor('WebKitWebDriver', 10_000, async () => {
      const answer = await fetch(`${base}/status`)
      return answer.ok ? true : undefined
    })
  }

  static async newSession(base: string, capabilities: object): Promise<WebDriver> {
    const value = await WebDriver.command(base, 'POST', '/session', {
      capabilities: { alwaysMatch: capabilities },
    })
    return new WebDriver(base, (value as { sessionId: string }).sessionId)
  }

  private static async command(
    base: string,
    method: string,
    path: string,
    body?: object,
  ): Promise<unknown> {
    const answer = await fetch(`${base}${path}`, {
      method,
      headers: body ? { 'Content-Type': 'application/json' } : undefined,
      body: body ? JSON.stringify(body) : undefined,
    })
    const json = (await answer.json()) as { value: unknown }
    if (!answer.ok) throw new Error(`${method} ${path}: ${JSON.stringify(json.value)}`)
    return json.value
  }

  private call(method: string, path: string, body?: object): Promise<unknown> {
    return WebDriver.command(this.base, method, `/session/${this.sessionId}${path}`, body)
  }

  navigate(url: string): Promise<unknown> {
    return this.call('POST', '/url', { url })
  }

  async currentUrl(): Promise<string> {
    return (await this.call('GET', '/url')) as string
  }

  execute<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.call('POST', '/execute/sync', { script, args }) as Promise<T>
  }

  executeAsync<T>(script: string, args: unknown[] = []): Promise<T> {
    return this.call('POST', '/execute/async', { script, args }) as Promise<T>
  }

  async quit(): Promise<void> {
    await this.call('DELETE', '')
  }
}

/** WebKitWebDriver with one session on the desktop program, started in the scratch home. */
export async function driveDesktop(
  home: ScratchHome,
): Promise<{ driver: WebDriver; stop: () => Promise<void> }> {
  const port = await freePort()
  const base = `http://127.0.0.1:${port}`
  // The driver starts the program with its own environment: the scratch home goes there.
  const driverProcess = Child.start('WebKitWebDriver', [`--port=${port}`], home.env)
  try {
    await WebDriver.waitReady(base)
    const driver = await WebDriver.newSession(base, {
      'webkitgtk:browserOptions': { binary: shellBin, args: ['--automation'] },
    })
    const stop = async () => {
      await driver.quit().catch(() => undefined)
      await driverProcess.stop()
    }
    return { driver, stop }
  } catch (error) {
    await driverProcess.stop()
    throw error
  }
}

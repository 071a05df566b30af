import { spawn, type ChildProcess } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { freePort } from './service'

const repo = resolve(import.meta.dirname, '../../..')
// SANDBOX names another build's sandbox platform (default: the build of make build).
export const sandboxBinary = process.env.SANDBOX ?? join(repo, 'build/bin/zo-zoradovu-sandbox')

export interface SandboxSeller {
  platform: 'pangxie' | 'panzhi'
  account: string
  password: string
  nickname?: string
}

/** The sandbox trading platform on a scratch store, with its control API. */
export class TestSandbox {
  private readonly dir = mkdtempSync(join(tmpdir(), 'lx-e2e-sandbox-'))
  private process: ChildProcess | null = null
  private log = ''

  private constructor(readonly port: number) {}

  static async start(): Promise<TestSandbox> {
    const sandbox = new TestSandbox(await freePort())
    await sandbox.start()
    return sandbox
  }

  get origin(): string {
    return `http://127.0.0.1:${this.port}`
  }

  private async start(): Promise<void> {
    const child = spawn(
      sandboxBinary,
      [
        '--listen',
        `127.0.0.1:${this.port}`,
        '--data',
        join(this.dir, 'sandbox.sqlite'),
        '--control',
      ],
      { stdio: ['ignore', 'ignore', 'pipe'] },
    )
    child.stderr?.on('data', (chunk: Buffer) => {
      this.log = (this.log + chunk.toString()).slice(-20_000)
    })
    this.process = child
    const deadline = Date.now() + 10_000
    while (Date.now() < deadline) {
      if (child.exitCode !== null) break
      try {
        if ((await fetch(`${this.origin}/_control/clock`)).ok) return
      } catch {
        // not listening yet
      }
      await new Promise((r) => setTimeout(r, 50))
    }
    throw new Error(`sandbox did not start on ${this.origin}\n${this.log}`)
  }

  /** Adds sellers; answers their platform user ids in the same order. */
  async seed(sellers: SandboxSeller[]): Promise<string[]> {
    const answer = await fetch(`${this.origin}/_control/seed`, {
      method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ sellers, products: [] }),
    })
    if (!answer.ok) throw new Error(`seeding the sandbox failed: ${await answer.text()}`)
    const seeded = (await answer.json()) as { sellers: { externalUserId: string }[] }
    return seeded.sellers.map((seller) => seller.externalUserId)
  }

  async dispose(): Promise<void> {
    const child = this.process
    this.process = null
    if (child && child.exitCode === null) {
      await new Promise<void>((done) => {
        child.once('exit', () => done())
        child.kill('SIGTERM')
      })
    }
    rmSync(this.dir, { recursive: true, force: true })
  }
}

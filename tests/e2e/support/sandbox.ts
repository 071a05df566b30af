import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { LoggedChild } from './child'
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
  private child: LoggedChild | null = null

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
    this.child = new LoggedChild(sandboxBinary, [
      '--listen',
      `127.0.0.1:${this.port}`,
      '--data',
      join(this.dir, 'sandbox.sqlite'),
      '--control',
    ])
    await this.child.answering(`${this.origin}/_control/clock`, 'sandbox')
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
    const child = this.child
    this.child = null
    await child?.stop()
    rmSync(this.dir, { recursive: true, force: true })
  }
}

import { mkdtempSync, rmSync } from 'node:fs'
import { createServer } from 'node:net'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { LoggedChild } from './child'

const repo = resolve(import.meta.dirname, '../../..')
// SERVICE names another build's service program (default: the build of make build).
export const serviceBinary = process.env.SERVICE ?? join(repo, 'build/bin/zo-zoradovu-service')
export const webDir = join(repo, 'dist')

/** Finds a loopback port that is free right now. */
export async function freePort(): Promise<number> {
  return new Promise((done, fail) => {
    const server = createServer()
    server.once('error', fail)
    server.listen(0, '127.0.0.1', () => {
      const address = server.address()
      const port = typeof address === 'object' && address ? address.port : 0
      server.close(() => done(port))
    })
  })
}

export interface ServiceOptions {
  args?: string[]
  env?: Record<string, string>
}

/** One reference service on a scratch store; `stop` and `start` keep the port and the store. */
export class TestService {
  readonly dataDir = mkdtempSync(join(tmpdir(), 'lx-e2e-'))
  private child: LoggedChild | null = null

  private constructor(
    readonly port: number,
    private readonly options: ServiceOptions,
  ) {}

  static async start(options: ServiceOptions = {}): Promise<TestService> {
    const service = new TestService(await freePort(), options)
    await service.start()
    return service
  }

  /** The SQLite file of this service's store. */
  get databaseFile(): string {
    return join(this.dataDir, 'service.db')
  }

  get origin(): string {
    return `http://127.0.0.1:${this.port}`
  }

  async start(): Promise<void> {
    this.child = new LoggedChild(
      serviceBinary,
      [
        '--listen',
        `127.0.0.1:${this.port}`,
        '--data',
        this.dataDir,
        '--web',
        webDir,
        ...(this.options.args ?? []),
      ],
      { ...process.env, ...this.options.env },
    )
    await this.child.answering(`${this.origin}/api/v1/auth/status`, 'service')
  }

  async stop(): Promise<void> {
    const child = this.child
    this.child = null
    await child?.stop()
  }

  async dispose(): Promise<void> {
    await this.stop()
    rmSync(this.dataDir, { recursive: true, force: true })
  }
}

import { spawn, type ChildProcess } from 'node:child_process'

/** A program of this repository run for a test, with the tail of what it writes to stderr. */
export class LoggedChild {
  private output = ''
  readonly process: ChildProcess

  constructor(binary: string, args: string[], env: NodeJS.ProcessEnv = process.env) {
    this.process = spawn(binary, args, { stdio: ['ignore', 'ignore', 'pipe'], env })
    this.process.stderr?.on('data', (chunk: Buffer) => {
      this.output = (this.output + chunk.toString()).slice(-20_000)
    })
    this.process.on('error', (error) => (this.output += `${error.message}\n`))
  }

  /** The last 20 000 characters it wrote to stderr. */
  get log(): string {
    return this.output
  }

  /** Waits until `url` answers with a 2xx status; throws with the log when it ends or 10 s pass. */
  async answering(url: string, what: string): Promise<void> {
    const deadline = Date.now() + 10_000
    while (Date.now() < deadline) {
      if (this.process.exitCode !== null) break
      try {
        if ((await fetch(url)).ok) return
      } catch {
        // not listening yet
      }
      await new Promise((r) => setTimeout(r, 50))
    }
    throw new Error(`${what} did not start (${url})\n${this.output}`)
  }

  /** Ends it with SIGTERM and waits until it is gone. */
  async stop(): Promise<void> {
    if (this.process.exitCode !== null || this.process.signalCode !== null) return
    await new Promise<void>((done) => {
      this.process.once('exit', () => done())
      this.process.kill('SIGTERM')
    })
  }
}

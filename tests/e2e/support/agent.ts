import { spawn, type ChildProcess } from 'node:child_process'
import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'

const repo = resolve(import.meta.dirname, '../../..')
// AGENT names another build's login machine (default: the build of make build).
export const agentBinary = process.env.AGENT ?? join(repo, 'build/bin/zo-zoradovu-agent')

export interface AgentOptions {
  service: string
  user: string
  password: string
  device: string
}

/** A login machine that signs up with the service as the user's workspace machine and polls. */
export class TestAgent {
  private readonly dir = mkdtempSync(join(tmpdir(), 'lx-e2e-agent-'))
  private process: ChildProcess | null = null
  private output = ''

  /** What the program logged so far (never passwords, tokens or cookies). */
  get log(): string {
    return this.output
  }

  static start(options: AgentOptions): TestAgent {
    const agent = new TestAgent()
    const child = spawn(
      agentBinary,
      [
        '--service',
        options.service,
        '--user',
        options.user,
        '--device',
        options.device,
        '--state',
        join(agent.dir, 'agent.json'),
      ],
      {
        stdio: ['ignore', 'ignore', 'pipe'],
        env: { ...process.env, LX_AGENT_PASSWORD: options.password },
      },
    )
    child.stderr?.on('data', (chunk: Buffer) => {
      agent.output = (agent.output + chunk.toString()).slice(-20_000)
    })
    child.on('error', (error) => (agent.output += `${error.message}\n`))
    agent.process = child
    return agent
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

import { mkdtempSync, rmSync } from 'node:fs'
import { tmpdir } from 'node:os'
import { join, resolve } from 'node:path'
import { LoggedChild } from './child'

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
  private child: LoggedChild | null = null

  /** What the program logged so far (never passwords, tokens or cookies). */
  get log(): string {
    return this.child?.log ?? ''
  }

  static start(options: AgentOptions): TestAgent {
    const agent = new TestAgent()
    agent.child = new LoggedChild(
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
      { ...process.env, LX_AGENT_PASSWORD: options.password },
    )
    return agent
  }

  async dispose(): Promise<void> {
    const child = this.child
    this.child = null
    await child?.stop()
    rmSync(this.dir, { recursive: true, force: true })
  }
}

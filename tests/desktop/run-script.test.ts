// The block `make run` ends with (scripts/run.sh, print_ready_block), fed with service logs.
import { execFile } from 'node:child_process'
import { mkdtemp, rm, writeFile } from 'node:fs/promises'
import { tmpdir } from 'node:os'
import path from 'node:path'
import { promisify } from 'node:util'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { repoRoot } from './harness'

const run = promisify(execFile)

const rule = '================================================================'
const notice = (...lines: string[]) => ['', rule, ...lines, rule].join('\n')
const adminNotice = notice(
  'Super administrator: admin',
  'Initial password: Adm1n-generated',
  '(shown only this once; it must be changed at the first sign-in)',
)
const demoNotice = notice(
  'Demo users: demo, demo.recovery, demo.sales, demo.warehouse, demo.credentials, demo.operator',
  'Password of each: Dem0-generated',
  '(shown only this once; each must replace it at the first sign-in)',
)
const logLine = (text: string) => `2026-01-01T00:00:00Z INFO ${text}`

let dir: string

beforeAll(async () => {
  dir = await mkdtemp(path.join(tmpdir(), 'lx-run-block-'))
})

afterAll(async () => {
  await rm(dir, { recursive: true, force: true })
})

async function block(desktop: string, log: string, env: NodeJS.ProcessEnv = {}): Promise<string> {
  const logFile = path.join(dir, `service-${Math.random().toString(36).slice(2)}.log`)
  await writeFile(logFile, log)
  const { stdout } = await run(
    'bash',
    [
      '-c',
      'source scripts/run.sh && print_ready_block "$@"',
      'run.sh',
      'http://127.0.0.1:8787/',
      desktop,
      '/home/someone/.local/share/zo-zoradovu-service',
      logFile,
    ],
    { cwd: repoRoot, env: { ...process.env, LX_DEMO_PASSWORD: '', ...env } },
  )
  return stdout
}

describe('the block printed once the service answers', () => {
  const starts = [
    {
      name: 'first start: both passwords generated',
      log: [logLine('store: applied 9 schema migration(s)'), adminNotice, demoNotice].join('\n'),
      shown: ['Dem0-generated', 'Adm1n-generated', 'Super administrator admin', 'only this once'],
      hidden: ['the one shown when'],
    },
    {
      name: 'demo data added to an existing store',
      log: [logLine('listening'), demoNotice].join('\n'),
      shown: ['Dem0-generated', 'only this once'],
      hidden: ['Super administrator', 'Adm1n-generated'],
    },
    {
      name: 'later start: nothing generated',
      log: [logLine('store: applied 0 schema migration(s)'), logLine('listening')].join('\n'),
      shown: ['the one shown when the demo users were created'],
      hidden: ['generated now', 'only this once', 'Super administrator', 'LX_DEMO_PASSWORD'],
    },
    {
      name: 'later start with the password in LX_DEMO_PASSWORD',
      log: logLine('listening'),
      env: { LX_DEMO_PASSWORD: 'Chosen-pass-1' },
      shown: ['$LX_DEMO_PASSWORD'],
      hidden: ['generated now', 'Chosen-pass-1', 'the one shown when'],
    },
  ]

  it.each(starts)('$name', async ({ log, env, shown, hidden }) => {
    const text = await block('no-display', log, env)
    expect(text).toContain('http://127.0.0.1:8787/')
    expect(text).toContain('/home/someone/.local/share/zo-zoradovu-service')
    for (const user of ['demo', 'demo.recovery', 'demo.sales', 'demo.warehouse', 'demo.operator'])
      expect(text).toMatch(new RegExp(`^ +${user.replace('.', '\\.')} `, 'm'))
    for (const part of shown) expect(text).toContain(part)
    for (const part of hidden) expect(text).not.toContain(part)
  })

  const desktops = [
    {
      desktop: 'opened',
      says: 'Desktop window  opened',
      stop: 'close the window, or press Ctrl+C',
    },
    { desktop: 'not-opened', says: 'did not open', stop: 'press Ctrl+C' },
    { desktop: 'no-display', says: 'no display found', stop: 'press Ctrl+C' },
  ]

  it.each(desktops)('says the desktop window is $desktop and how to stop', async (row) => {
    const text = await block(row.desktop, logLine('listening'))
    expect(text).toContain(row.says)
    const stop = text.split('\n').find((line) => /^\s*Stop\s/.test(line))
    expect(stop?.replace(/^\s*Stop\s+/, '')).toBe(row.stop)
  })
})

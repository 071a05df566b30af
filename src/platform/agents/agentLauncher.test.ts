import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { openAgentDownload, startAgent } from './agentLauncher'

const shell = vi.hoisted(() => ({ desktop: false, invoke: vi.fn() }))
vi.mock('@/app/shell/bridge', async (importOriginal) => ({
  ...(await importOriginal<typeof import('@/app/shell/bridge')>()),
  isDesktopShell: () => shell.desktop,
  invoke: shell.invoke,
}))

const DOWNLOAD = 'https://example.com/agent'

beforeEach(() => {
  shell.invoke.mockReset()
  shell.invoke.mockResolvedValue(undefined)
})
afterEach(() => {
  vi.unstubAllGlobals()
})

describe('starting and downloading the login machine', () => {
  it('in the desktop program hands both addresses to the system URL opener', () => {
    shell.desktop = true
    const open = vi.fn()
    vi.stubGlobal('open', open)
    startAgent()
    openAgentDownload(DOWNLOAD)
    expect(shell.invoke.mock.calls).toEqual([
      ['opener.openUrl', { url: 'voradoz://open' }],
      ['opener.openUrl', { url: DOWNLOAD }],
    ])
    expect(open).not.toHaveBeenCalled()
  })

  it('in a browser navigates to the start address and opens the download page apart', () => {
    shell.desktop = false
    const location = { href: 'http://localhost/accounts' }
    const open = vi.fn()
    vi.stubGlobal('location', location)
    vi.stubGlobal('open', open)
    startAgent()
    expect(location.href).toBe('voradoz://open')
    openAgentDownload(DOWNLOAD)
    expect(open).toHaveBeenCalledWith(DOWNLOAD, '_blank', 'noopener')
    openAgentDownload('')
    expect(open).toHaveBeenCalledTimes(1)
    expect(shell.invoke).not.toHaveBeenCalled()
  })
})

import { afterEach, describe, expect, it } from 'vitest'
import { installShell } from '@/test/shell'
import { invoke, isDesktopShell, platformName, shellSettings } from './index'

afterEach(() => {
  delete window.__LX_SHELL__
})

describe('shell bridge', () => {
  it('reports the web edition without the shell global', async () => {
    expect(isDesktopShell()).toBe(false)
    expect(platformName()).toBe('web')
    expect(shellSettings()).toBeNull()
    await expect(invoke('window.show')).rejects.toThrow('desktop shell not available')
  })

  it('passes operations to the shell and its refusals back as errors', async () => {
    const shell = installShell((op) => {
      if (op === 'os.platform') return 'linux'
      throw new Error(`operation not permitted: ${op}`)
    })
    expect(isDesktopShell()).toBe(true)
    expect(platformName()).toBe('linux')
    expect(shellSettings()?.serviceOrigin).toBe('https://service.example')
    await expect(invoke('os.platform')).resolves.toBe('linux')
    await expect(invoke('window.setSize', { width: 1, height: 2 })).rejects.toThrow(
      'operation not permitted: window.setSize',
    )
    expect(shell.invoke).toHaveBeenLastCalledWith('window.setSize', { width: 1, height: 2 })
  })
})

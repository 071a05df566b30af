import { vi } from 'vitest'
import type { ShellGlobal } from '@/app/shell'

/** Installs a desktop shell global whose `invoke` answers through `answer`. */
export function installShell(answer: (op: string, args?: unknown) => unknown = () => undefined) {
  const invoke = vi.fn(async (op: string, args?: unknown) => answer(op, args))
  const shell: ShellGlobal = Object.freeze({
    shell: true as const,
    platform: 'linux',
    version: '0.0.1-alpha.1',
    settings: {
      serviceOrigin: 'https://service.example',
      updateServer: '',
      releaseHistoryPage: '',
      selectionSite: '',
      agentDownloadPage: '',
      platformWebAddresses: { pangxie: '', panzhi: '' },
    },
    invoke,
  })
  window.__LX_SHELL__ = shell
  return { invoke, remove: () => delete window.__LX_SHELL__ }
}

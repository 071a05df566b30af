import { test } from '@playwright/test'
import { TestService } from './service'

/** The password of every demo user in the end-to-end tests. */
export const demoPassword = 'Demo-pass-2026'

/** A service with the demo data on its own scratch store. */
export function startDemoService(): Promise<TestService> {
  return TestService.start({
    args: ['--demo'],
    // The phones of the tests run on this machine: the upload link names the loopback host.
    env: {
      LX_DEMO_PASSWORD: demoPassword,
      LX_ADMIN_PASSWORD: 'Admin-pass-2026',
      LX_PHONE_UPLOAD_HOSTS: 'http://127.0.0.1',
    },
  })
}

/**
 * The demo service of one test file: started before its first test and stopped after its
 * last. Call it at the top level of the file.
 */
export function demoServiceForFile(): { readonly origin: string } {
  let service: TestService | undefined
  test.beforeAll(async () => {
    service = await startDemoService()
  })
  test.afterAll(async () => {
    await service?.dispose()
  })
  return {
    get origin() {
      if (!service) throw new Error('the demo service has not started')
      return service.origin
    },
  }
}

/**
 * The demo service whose platform requests go to the sandbox platform at `sandboxOrigin` through
 * the tenant's login machine; `args` are added to its command line.
 */
export function startSandboxDemoService(
  sandboxOrigin: string,
  args: string[] = [],
): Promise<TestService> {
  return TestService.start({
    args: [
      '--demo',
      '--platform-relay',
      'agent',
      '--platform-pangxie-url',
      `${sandboxOrigin}/pangxie`,
      '--platform-panzhi-url',
      `${sandboxOrigin}/panzhi`,
      ...args,
    ],
    env: { LX_DEMO_PASSWORD: demoPassword, LX_ADMIN_PASSWORD: 'Admin-pass-2026' },
  })
}

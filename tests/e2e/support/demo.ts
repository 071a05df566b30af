import { TestService } from './service'

/** The password of every demo user in the end-to-end tests. */
export const demoPassword = 'Demo-pass-2026'

/** A service with the demo data on its own scratch store. */
export function startDemoService(): Promise<TestService> {
  return TestService.start({
    args: ['--demo'],
    env: { LX_DEMO_PASSWORD: demoPassword, LX_ADMIN_PASSWORD: 'Admin-pass-2026' },
  })
}

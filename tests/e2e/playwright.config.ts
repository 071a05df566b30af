import { defineConfig } from '@playwright/test'

// End-to-end tests drive Debian's Chromium against the real service; each test file starts its
// own service on a scratch store (see support/service.ts), so files never share state.
export default defineConfig({
  testDir: '.',
  testMatch: '**/*.test.ts',
  fullyParallel: false,
  workers: 2,
  retries: 0,
  timeout: 60_000,
  // Two workers, each with its own service and browser, share two cores: a sign-in (its password
  // hash) or a page of 100 rows can take several seconds while the other file is busy.
  expect: { timeout: 15_000 },
  reporter: [['list']],
  outputDir: '../../test-results/e2e',
  use: {
    locale: 'zh-CN',
    timezoneId: 'Asia/Shanghai',
    trace: 'retain-on-failure',
    launchOptions: {
      executablePath: '/usr/bin/chromium',
      args: [
        '--headless',
        '--no-sandbox',
        '--disable-gpu',
        '--disable-background-networking',
        '--disable-component-update',
        '--disable-sync',
        '--no-first-run',
      ],
    },
  },
})

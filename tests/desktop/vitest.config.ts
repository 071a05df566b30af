import { fileURLToPath } from 'node:url'
import { defineConfig } from 'vitest/config'

// The desktop program under a real X server: run inside `xvfb-run -a` after `make build`.
export default defineConfig({
  test: {
    root: fileURLToPath(new URL('../..', import.meta.url)),
    include: ['tests/desktop/**/*.test.ts'],
    environment: 'node',
    fileParallelism: false,
    testTimeout: 30_000,
    hookTimeout: 30_000,
  },
})

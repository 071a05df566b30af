import { fileURLToPath, URL } from 'node:url'
import { defineConfig } from 'vite'
import vue from '@vitejs/plugin-vue'
import tailwindcss from '@tailwindcss/vite'
// @ts-expect-error: a plain build script without type declarations
import { writePermissionModule } from './scripts/generate-permissions.mjs'

// The permission catalogue's typed module is generated before anything reads it (build, dev
// server, unit tests).
writePermissionModule()

// The same build is embedded by the desktop shell (zo://app/…) and served by the
// service (http://host/…), so everything is addressed from the root and the
// interface only ever calls the relative /api/v1.
const serviceOrigin = process.env.LX_SERVICE_ORIGIN ?? 'http://127.0.0.1:8787'

export default defineConfig({
  base: '/',
  plugins: [vue(), tailwindcss()],
  resolve: {
    alias: { '@': fileURLToPath(new URL('./src', import.meta.url)) },
  },
  build: {
    outDir: 'dist',
    assetsDir: 'assets',
    emptyOutDir: true,
    sourcemap: false,
  },
  server: {
    proxy: { '/api': { target: serviceOrigin, changeOrigin: false } },
  },
})

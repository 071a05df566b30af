import { existsSync, readFileSync, statSync } from 'node:fs'
import { extname, join, normalize } from 'node:path'
import type { Page } from '@playwright/test'
import { webDir } from './service'

const contentTypes: Record<string, string> = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.svg': 'image/svg+xml',
  '.png': 'image/png',
  '.woff2': 'font/woff2',
  '.json': 'application/json',
}

function resolveFile(pathname: string): string {
  const candidates = [pathname, `${pathname}.html`, `${pathname}/index.html`, '/index.html']
  for (const candidate of candidates) {
    const file = join(webDir, normalize(candidate))
    if (file.startsWith(webDir) && existsSync(file) && statSync(file).isFile()) return file
  }
  return join(webDir, 'index.html')
}

/**
 * Serves the built interface to the page from disk, the way the desktop shell serves its
 * embedded copy, so the interface runs while the service itself is down.
 */
export async function serveInterfaceLocally(page: Page): Promise<void> {
  await page.route(
    (url) => !url.pathname.startsWith('/api/'),
    async (route) => {
      const file = resolveFile(new URL(route.request().url()).pathname)
      await route.fulfill({
        status: 200,
        contentType: contentTypes[extname(file)] ?? 'application/octet-stream',
        body: readFileSync(file),
      })
    },
  )
}

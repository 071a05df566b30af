import { fetchScreenshot } from '@/inventory/api/screenshots'
import { pictureAddress } from '@/inventory/form/picture'

// A picture's content never changes under its id, so a cover read once is shown again
// without asking; the oldest are forgotten beyond this many.
const KEPT = 300
const covers = new Map<string, Promise<string>>()

/**
 * The cover of an account as an image address. Rows ask as they come into view; a failed
 * read is forgotten so that the next showing tries again.
 */
export function coverAddress(accountId: string, screenshotId: string): Promise<string> {
  const known = covers.get(screenshotId)
  if (known) {
    // Most recently used last.
    covers.delete(screenshotId)
    covers.set(screenshotId, known)
    return known
  }
  const reading = fetchScreenshot(accountId, screenshotId, { ignoreToast: true }).then(
    pictureAddress,
  )
  covers.set(screenshotId, reading)
  reading.catch(() => {
    if (covers.get(screenshotId) === reading) covers.delete(screenshotId)
  })
  while (covers.size > KEPT) covers.delete(covers.keys().next().value!)
  return reading
}

export function forgetCovers(): void {
  covers.clear()
}

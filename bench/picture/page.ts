// Timed in the browser by picture_preparation.mjs: prepares a 12-megapixel JPEG for upload
// as the screenshot slots do, next to decoding the same file only.
import { preparePicture } from '@/inventory/form/picture'

const WIDTH = 4000
const HEIGHT = 3000

/** A photo-like 12-megapixel JPEG above the size limit, so that it is re-encoded. */
async function makeJpeg(): Promise<File> {
  const canvas = new OffscreenCanvas(WIDTH, HEIGHT)
  const context = canvas.getContext('2d')!
  const gradient = context.createLinearGradient(0, 0, WIDTH, HEIGHT)
  gradient.addColorStop(0, '#2b5876')
  gradient.addColorStop(1, '#f3a683')
  context.fillStyle = gradient
  context.fillRect(0, 0, WIDTH, HEIGHT)
  let seed = 7
  const random = () => (seed = (seed * 16807) % 2147483647) / 2147483647
  for (let i = 0; i < 4000; i++) {
    context.fillStyle = `hsla(${random() * 360}, 60%, 55%, 0.5)`
    context.beginPath()
    context.arc(random() * WIDTH, random() * HEIGHT, 5 + random() * 60, 0, Math.PI * 2)
    context.fill()
  }
  // Sensor-like grain makes the file as heavy as a phone photo.
  const grain = context.getImageData(0, 0, WIDTH, HEIGHT)
  for (let i = 0; i < grain.data.length; i += 4) {
    const noise = (random() - 0.5) * 40
    grain.data[i] = grain.data[i]! + noise
    grain.data[i + 1] = grain.data[i + 1]! + noise
    grain.data[i + 2] = grain.data[i + 2]! + noise
  }
  context.putImageData(grain, 0, 0)
  const blob = await canvas.convertToBlob({ type: 'image/jpeg', quality: 0.92 })
  return new File([blob], 'photo.jpg', { type: 'image/jpeg' })
}

/** The longest gap between animation frames while `work` runs: how long the page froze. */
async function timed<T>(
  work: () => Promise<T>,
): Promise<{ ms: number; frozenMs: number; value: T }> {
  let last = performance.now()
  let frozenMs = 0
  let running = true
  const frame = (now: number) => {
    frozenMs = Math.max(frozenMs, now - last)
    last = now
    if (running) requestAnimationFrame(frame)
  }
  requestAnimationFrame(frame)
  const start = performance.now()
  const value = await work()
  const ms = performance.now() - start
  running = false
  return { ms, frozenMs, value }
}

interface Round {
  decodeMs: number
  prepareMs: number
  frozenMs: number
  pageMs: number
  pageFrozenMs: number
  outputBytes: number
  mimeType: string
}

/** Prepares with OffscreenCanvas hidden, so that the page's own canvas does the work. */
async function onPage(file: File) {
  const scope = globalThis as { OffscreenCanvas?: unknown }
  const offscreen = scope.OffscreenCanvas
  scope.OffscreenCanvas = undefined
  try {
    return await timed(() => preparePicture(file))
  } finally {
    scope.OffscreenCanvas = offscreen
  }
}

async function runPictureBench(rounds: number) {
  const file = await makeJpeg()
  const results: Round[] = []
  for (let i = 0; i < rounds; i++) {
    const decoded = await timed(async () => (await createImageBitmap(file)).close())
    const prepared = await timed(() => preparePicture(file))
    const page = await onPage(file)
    results.push({
      decodeMs: decoded.ms,
      prepareMs: prepared.ms,
      frozenMs: prepared.frozenMs,
      pageMs: page.ms,
      pageFrozenMs: page.frozenMs,
      outputBytes: Math.floor((prepared.value.data.length * 3) / 4),
      mimeType: prepared.value.mimeType,
    })
  }
  return {
    inputBytes: file.size,
    worker: typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined',
    results,
  }
}

declare global {
  interface Window {
    runPictureBench: typeof runPictureBench
  }
}
window.runPictureBench = runPictureBench

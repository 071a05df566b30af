// Prints how long preparing a 12-megapixel JPEG for upload takes in Chromium (decode,
// scale to 2560 px, JPEG encode, base64), with the output size, next to decoding the
// same file only, and the longest pause of the page meanwhile (worker path, and the
// page's own canvas for comparison). Medians of ROUNDS (5) runs on the production build.
import { launchChromium, median, servePage } from './browser_lib.mjs'

const rounds = Number(process.env.ROUNDS ?? 5)

const server = await servePage('bench/picture/index.html')

const mib = (bytes) => `${(bytes / 1048576).toFixed(2)} MiB`

const browser = await launchChromium()
try {
  const page = await browser.newPage()
  await page.goto(`${server.origin}/bench/picture/index.html`)
  await page.waitForFunction(() => typeof window.runPictureBench === 'function', null, {
    timeout: 60_000,
  })
  const { inputBytes, worker, results } = await page.evaluate(
    (n) => window.runPictureBench(n),
    rounds,
  )
  const of = (key) => results.map((round) => round[key])
  console.log(
    `Picture preparation in Chromium: 4000 × 3000 JPEG of ${mib(inputBytes)}, ${rounds} runs, ${worker ? 'worker' : 'page canvas'} path`,
  )
  console.log(`decode only (reference): median ${median(of('decodeMs')).toFixed(0)} ms`)
  console.log(
    `prepare for upload: median ${median(of('prepareMs')).toFixed(0)} ms, output ${results[0].mimeType} ${mib(median(of('outputBytes')))}`,
  )
  console.log(`longest page pause while preparing: median ${median(of('frozenMs')).toFixed(0)} ms`)
  console.log(
    `same on the page's own canvas: median ${median(of('pageMs')).toFixed(0)} ms, longest pause ${median(of('pageFrozenMs')).toFixed(0)} ms`,
  )
} finally {
  await browser.close()
  await server.close()
}

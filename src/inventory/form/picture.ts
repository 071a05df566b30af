/** A picture ready to be sent: base64 content without the data-address prefix. */
export interface PreparedPicture {
  data: string
  mimeType: string
}

export const ACCEPTED_PICTURE_TYPES = ['image/png', 'image/jpeg', 'image/webp']
export const MAX_PICTURE_BYTES = 5_242_880
export const MAX_PICTURE_EDGE = 2560

export const PICTURE_UNREADABLE = '图片无法读取'
export const PICTURE_CONVERSION_FAILED = '图片转换失败'
export const PICTURE_TOO_LARGE = '图片过大，请裁剪后再上传'

/** The size of a re-encoded picture: the longer edge at most 2560 pixels. */
export function scaledSize(width: number, height: number): { width: number; height: number } {
  const scale = Math.min(1, MAX_PICTURE_EDGE / Math.max(width, height))
  return { width: Math.round(width * scale), height: Math.round(height * scale) }
}

/** Files of a drop or paste that are pictures. */
export function pictureFiles(items: Iterable<File> | null | undefined): File[] {
  return Array.from(items ?? []).filter((file) => file.type.startsWith('image/'))
}

function readDataUrl(blob: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () => resolve(typeof reader.result === 'string' ? reader.result : '')
    reader.onerror = () => reject(reader.error ?? new Error(PICTURE_UNREADABLE))
    reader.readAsDataURL(blob)
  })
}

const base64Of = (dataUrl: string) => dataUrl.slice(dataUrl.indexOf(',') + 1)

/** Encodes the decoded picture, painted on white at a size, as JPEG at a quality. */
export type JpegEncoder = (
  size: { width: number; height: number },
  quality: number,
) => Promise<Blob>

/**
 * Re-encodes a decoded picture within the limits: scaled to the longest edge, JPEG at
 * quality 0.88, then 0.7 when that is still too large; too large even then fails.
 */
export async function fitPicture(
  width: number,
  height: number,
  encode: JpegEncoder,
): Promise<Blob> {
  const size = scaledSize(width, height)
  let blob: Blob
  try {
    blob = await encode(size, 0.88)
    if (blob.size > MAX_PICTURE_BYTES) blob = await encode(size, 0.7)
  } catch {
    throw new Error(PICTURE_CONVERSION_FAILED)
  }
  if (blob.size > MAX_PICTURE_BYTES) throw new Error(PICTURE_TOO_LARGE)
  return blob
}

async function decode(file: Blob): Promise<ImageBitmap> {
  try {
    return await createImageBitmap(file)
  } catch {
    throw new Error(PICTURE_UNREADABLE)
  }
}

/** The canvas path on the page itself, where no worker can draw. */
async function reencodeHere(file: Blob): Promise<Blob> {
  const bitmap = await decode(file)
  try {
    const canvas = document.createElement('canvas')
    let painted = false
    return await fitPicture(bitmap.width, bitmap.height, ({ width, height }, quality) => {
      if (!painted) {
        canvas.width = width
        canvas.height = height
        const context = canvas.getContext('2d')
        if (!context) return Promise.reject(new Error(PICTURE_CONVERSION_FAILED))
        context.fillStyle = '#ffffff'
        context.fillRect(0, 0, width, height)
        context.drawImage(bitmap, 0, 0, width, height)
        painted = true
      }
      return new Promise((resolve, reject) =>
        canvas.toBlob(
          (blob) => (blob ? resolve(blob) : reject(new Error(PICTURE_CONVERSION_FAILED))),
          'image/jpeg',
          quality,
        ),
      )
    })
  } finally {
    bitmap.close()
  }
}

/** The answer of the picture worker: the encoded picture, or the message of its failure. */
export type PictureWorkerAnswer = { blob: Blob } | { error: string }

const workerAvailable = () =>
  typeof Worker !== 'undefined' && typeof OffscreenCanvas !== 'undefined'

/**
 * Re-encodes in a worker so that large pictures do not hold up the page. Null when the
 * worker could not run at all (then the page does the work).
 */
function reencodeInWorker(file: Blob): Promise<Blob | null> {
  return new Promise((resolve, reject) => {
    let worker: Worker
    try {
      worker = new Worker(new URL('./pictureWorker.ts', import.meta.url), { type: 'module' })
    } catch {
      resolve(null)
      return
    }
    worker.onmessage = (event: MessageEvent<PictureWorkerAnswer>) => {
      worker.terminate()
      const answer = event.data
      if ('blob' in answer) resolve(answer.blob)
      else reject(new Error(answer.error))
    }
    worker.onerror = (event) => {
      event.preventDefault()
      worker.terminate()
      resolve(null)
    }
    worker.postMessage(file)
  })
}

async function reencode(file: File): Promise<Blob> {
  if (workerAvailable()) {
    const blob = await reencodeInWorker(file)
    if (blob) return blob
  }
  return reencodeHere(file)
}

/**
 * Prepares a picked file for upload: accepted formats within the size limit go
 * unchanged; anything else is scaled down and re-encoded as JPEG. Fails with a
 * message meant for the user.
 */
export async function preparePicture(file: File): Promise<PreparedPicture> {
  const accepted = ACCEPTED_PICTURE_TYPES.includes(file.type) && file.size <= MAX_PICTURE_BYTES
  const blob = accepted ? file : await reencode(file)
  let dataUrl: string
  try {
    dataUrl = await readDataUrl(blob)
  } catch {
    throw new Error(PICTURE_UNREADABLE)
  }
  return { data: base64Of(dataUrl), mimeType: accepted ? file.type : 'image/jpeg' }
}

export const pictureAddress = (picture: PreparedPicture) =>
  `data:${picture.mimeType};base64,${picture.data}`

export const CLIPBOARD_PICTURE_UNSUPPORTED = '当前地址不支持复制图片，请用 localhost 或 HTTPS 打开'

async function pngBlob(picture: PreparedPicture): Promise<Blob> {
  const source = await (await fetch(pictureAddress(picture))).blob()
  if (picture.mimeType === 'image/png') return source
  const bitmap = await createImageBitmap(source)
  const canvas = document.createElement('canvas')
  canvas.width = bitmap.width
  canvas.height = bitmap.height
  canvas.getContext('2d')?.drawImage(bitmap, 0, 0)
  bitmap.close()
  return new Promise((resolve, reject) =>
    canvas.toBlob((blob) => (blob ? resolve(blob) : reject(new Error('复制失败'))), 'image/png'),
  )
}

/** Puts a picture on the clipboard (as PNG). */
export async function copyPicture(picture: PreparedPicture): Promise<void> {
  if (typeof ClipboardItem === 'undefined' || !navigator.clipboard?.write) {
    throw new Error(CLIPBOARD_PICTURE_UNSUPPORTED)
  }
  const blob = await pngBlob(picture)
  await navigator.clipboard.write([new ClipboardItem({ 'image/png': blob })])
}

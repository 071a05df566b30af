// Re-encodes one picture off the page: decode, scale, paint on white, encode as JPEG.
import {
  fitPicture,
  PICTURE_CONVERSION_FAILED,
  PICTURE_UNREADABLE,
  type PictureWorkerAnswer,
} from './picture'

const scope = self as unknown as {
  addEventListener(type: 'message', listener: (event: MessageEvent<Blob>) => void): void
  postMessage(answer: PictureWorkerAnswer): void
}

async function reencode(file: Blob): Promise<Blob> {
  let bitmap: ImageBitmap
  try {
    bitmap = await createImageBitmap(file)
  } catch {
    throw new Error(PICTURE_UNREADABLE)
  }
  try {
    let canvas: OffscreenCanvas | null = null
    return await fitPicture(bitmap.width, bitmap.height, ({ width, height }, quality) => {
      if (!canvas) {
        canvas = new OffscreenCanvas(width, height)
        const context = canvas.getContext('2d')
        if (!context) throw new Error(PICTURE_CONVERSION_FAILED)
        context.fillStyle = '#ffffff'
        context.fillRect(0, 0, width, height)
        context.drawImage(bitmap, 0, 0, width, height)
      }
      return canvas.convertToBlob({ type: 'image/jpeg', quality })
    })
  } finally {
    bitmap.close()
  }
}

scope.addEventListener('message', (event) => {
  reencode(event.data).then(
    (blob) => scope.postMessage({ blob }),
    (error: unknown) =>
      scope.postMessage({
        error: error instanceof Error ? error.message : PICTURE_CONVERSION_FAILED,
      }),
  )
})

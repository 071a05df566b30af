import { ref } from 'vue'
import { copyPicture } from '@/inventory/form/picture'
import { notify } from '@/ui/toast'
import { imageAddress, type ScreenshotImage } from './slots'

/** The full-size view and the clipboard copy of the pictures of one screen. */
export function useScreenshotViewer() {
  const preview = ref({ open: false, src: '', alt: '' })

  function show(image: ScreenshotImage): void {
    if (!image.picture) return
    preview.value = { open: true, src: imageAddress(image), alt: image.label }
  }

  async function copy(image: ScreenshotImage): Promise<void> {
    if (!image.picture) return
    try {
      await copyPicture(image.picture)
      notify.success('图片已复制，可直接粘贴')
    } catch (error) {
      notify.error(error instanceof Error && error.message ? error.message : '复制失败')
    }
  }

  return { preview, show, copy }
}

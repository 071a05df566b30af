import { notify } from '@/ui/toast'

/** What a picked picture must be, and what is said when it is not. */
export interface ImageRule {
  types: readonly string[]
  maxBytes: number
  typeMessage: string
  sizeMessage: string
  readMessage: string
}

const ICON_MESSAGE = '请选择2MiB以内的PNG或JPEG图片'

export const ICON_RULE: ImageRule = {
  types: ['image/png', 'image/jpeg'],
  maxBytes: 2_097_152,
  typeMessage: ICON_MESSAGE,
  sizeMessage: ICON_MESSAGE,
  readMessage: '无法读取游戏图标',
}

export const COVER_RULE: ImageRule = {
  types: ['image/png', 'image/jpeg', 'image/webp'],
  maxBytes: 5_242_880,
  typeMessage: '请选择PNG、JPEG或WebP图片',
  sizeMessage: '图片超过5MiB，无法上传',
  readMessage: '无法读取图片',
}

/** Why the file cannot be taken, or undefined when it can. */
export function imageProblem(file: File, rule: ImageRule): string | undefined {
  if (!rule.types.includes(file.type)) return rule.typeMessage
  if (file.size > rule.maxBytes) return rule.sizeMessage
  return undefined
}

export function readDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader()
    reader.onload = () =>
      typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error('unreadable'))
    reader.onerror = () => reject(reader.error ?? new Error('unreadable'))
    reader.readAsDataURL(file)
  })
}

/**
 * Picks under a rule where only the latest pick counts: a newer pick or a removal drops the
 * result of a read still running. Refusals and failed reads are toasts; the picture stays.
 */
export function latestImagePick(
  rule: ImageRule,
  apply: (dataUrl: string) => void,
  read: (file: File) => Promise<string> = readDataUrl,
) {
  let generation = 0

  async function pick(file: File): Promise<void> {
    const mine = ++generation
    const problem = imageProblem(file, rule)
    if (problem) {
      notify.error(problem)
      return
    }
    try {
      const dataUrl = await read(file)
      if (mine === generation) apply(dataUrl)
    } catch {
      if (mine === generation) notify.error(rule.readMessage)
    }
  }

  function remove(): void {
    generation++
    apply('')
  }

  return { pick, remove }
}

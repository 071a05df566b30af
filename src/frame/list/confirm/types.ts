import type { VNodeChild } from 'vue'
import type { Tone } from '../tones'

export interface ConfirmOptions {
  title: string
  /** A text shown under the title, or custom content drawn under it. */
  content?: string | (() => VNodeChild)
  /** Overrides a text `content` as the line under the title. */
  description?: string
  /** A check box that must be ticked before the confirm button enables. */
  acknowledgement?: string
  tone?: Exclude<Tone, 'neutral'>
  icon?: string
  destructive?: boolean
  confirmText?: string | (() => string)
  cancelText?: string
  hideCancel?: boolean
  /** A wider dialog for rich content (a width class of the design system, e.g. "max-w-2xl"). */
  width?: string
  onConfirm?: () => unknown
  onCancel?: () => void
  onError?: (error: unknown) => void
}

export interface ConfirmHandle {
  close: () => void
}

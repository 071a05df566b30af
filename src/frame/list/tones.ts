export type Tone = 'danger' | 'info' | 'success' | 'warning' | 'neutral'

/** Text and background tints of each tone, shared by dialogs, metrics and badges. */
export const TONE_CLASSES: Record<Tone, { text: string; soft: string }> = {
  danger: { text: 'text-red-600', soft: 'bg-red-50' },
  info: { text: 'text-brand-600', soft: 'bg-brand-50' },
  success: { text: 'text-emerald-600', soft: 'bg-emerald-50' },
  warning: { text: 'text-amber-600', soft: 'bg-amber-50' },
  neutral: { text: 'text-muted', soft: 'bg-surface' },
}

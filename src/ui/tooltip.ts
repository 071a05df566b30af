/** Tooltips open after the pointer has rested this long. */
export const TOOLTIP_DELAY_MS = 300

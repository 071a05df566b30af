export const CHIP_GAP = 6
export const TYPING_ROOM = 128
export const FIT_START = 50

/** How many chips of the measured widths fit in the box, keeping room for typing. */
export function fittingChips(widths: readonly number[], boxWidth: number): number {
  let used = FIT_START
  let count = 0
  for (const width of widths) {
    const next = used + width + (count > 0 ? CHIP_GAP : 0)
    if (next + TYPING_ROOM > boxWidth) break
    used = next
    count++
  }
  return count
}

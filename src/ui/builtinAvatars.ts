/** The prefix of a built-in avatar's id: `builtin:01` … `builtin:12`. */
export const BUILTIN_PREFIX = 'builtin:'

// Background, figure and accent of each built-in avatar.
const PALETTES: readonly (readonly [string, string, string])[] = [
  ['#dbeafe', '#2563eb', '#93c5fd'],
  ['#dcfce7', '#16a34a', '#86efac'],
  ['#fef3c7', '#d97706', '#fcd34d'],
  ['#fee2e2', '#dc2626', '#fca5a5'],
  ['#ede9fe', '#7c3aed', '#c4b5fd'],
  ['#cffafe', '#0891b2', '#67e8f9'],
  ['#fce7f3', '#db2777', '#f9a8d4'],
  ['#e0e7ff', '#4f46e5', '#a5b4fc'],
  ['#ecfccb', '#65a30d', '#bef264'],
  ['#ffedd5', '#ea580c', '#fdba74'],
  ['#ccfbf1', '#0d9488', '#5eead4'],
  ['#f1f5f9', '#475569', '#cbd5e1'],
]

// Six figure shapes; the second six take them again in other colours, mirrored.
function figure(index: number, main: string, accent: string): string {
  switch (index % 6) {
    case 0:
      return `<circle cx="48" cy="38" r="17" fill="${main}"/><path d="M16 92c4-20 18-30 32-30s28 10 32 30z" fill="${main}"/>`
    case 1:
      return `<rect x="30" y="20" width="36" height="36" rx="12" fill="${main}"/><path d="M14 92c6-18 18-26 34-26s28 8 34 26z" fill="${main}"/><circle cx="41" cy="36" r="3" fill="${accent}"/><circle cx="55" cy="36" r="3" fill="${accent}"/>`
    case 2:
      return `<path d="M48 16l20 34H28z" fill="${main}"/><circle cx="48" cy="60" r="14" fill="${accent}"/><path d="M22 92c4-12 14-18 26-18s22 6 26 18z" fill="${main}"/>`
    case 3:
      return `<circle cx="48" cy="44" r="24" fill="${main}"/><circle cx="40" cy="40" r="4" fill="#fff"/><circle cx="56" cy="40" r="4" fill="#fff"/><path d="M38 54q10 8 20 0" stroke="#fff" stroke-width="3" fill="none" stroke-linecap="round"/><circle cx="30" cy="22" r="8" fill="${accent}"/><circle cx="66" cy="22" r="8" fill="${accent}"/>`
    case 4:
      return `<path d="M20 70l28-48 28 48z" fill="${accent}"/><circle cx="48" cy="52" r="16" fill="${main}"/><rect x="26" y="74" width="44" height="18" rx="6" fill="${main}"/>`
    default:
      return `<circle cx="34" cy="40" r="12" fill="${accent}"/><circle cx="62" cy="40" r="12" fill="${main}"/><path d="M18 92c6-16 16-24 30-24s24 8 30 24z" fill="${main}"/>`
  }
}

function pictureOf(index: number): string {
  const [background, main, accent] = PALETTES[index]
  const mirrored = index >= 6 ? ' transform="matrix(-1 0 0 1 96 0)"' : ''
  const svg =
    `<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 96 96">` +
    `<rect width="96" height="96" fill="${background}"/>` +
    `<g${mirrored}>${figure(index, main, accent)}</g></svg>`
  return `data:image/svg+xml;charset=utf-8,${encodeURIComponent(svg)}`
}

/** The ids of the twelve built-in avatars, in their order. */
export const BUILTIN_AVATAR_IDS: readonly string[] = PALETTES.map(
  (_, index) => `${BUILTIN_PREFIX}${String(index + 1).padStart(2, '0')}`,
)

const PICTURES = new Map(BUILTIN_AVATAR_IDS.map((id, index) => [id, pictureOf(index)]))

/** Whether `src` names a built-in avatar (`builtin:` and a two-digit number). */
export function isBuiltInId(src: string): boolean {
  return /^builtin:\d{2}$/.test(src)
}

/**
 * The picture address of an avatar source: a built-in id's own picture (none for an
 * unknown number), or the source itself as an address.
 */
export function avatarPicture(src: string | undefined | null): string | undefined {
  if (!src) return undefined
  if (isBuiltInId(src)) return PICTURES.get(src)
  return src
}

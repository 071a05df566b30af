import { pictureAddress, type PreparedPicture } from '@/inventory/form/picture'

/** How a slot draws its tiles: wide product pictures, tall phone screenshots, or free ones. */
export type SlotShape = 'wide' | 'tall' | 'custom'

export interface ScreenshotSlot {
  purpose: string
  label: string
  /** Takes several pictures; otherwise a new picture replaces the one there. */
  many: boolean
  shape: SlotShape
}

/** The slots the user fills, in display order; the custom slot comes last. */
export const SCREENSHOT_SLOTS: readonly ScreenshotSlot[] = [
  { purpose: 'cover', label: '首图', many: false, shape: 'wide' },
  { purpose: 'product_detail', label: '详情图', many: true, shape: 'wide' },
  { purpose: 'wallet', label: 'QQ钱包', many: false, shape: 'tall' },
  { purpose: 'payment', label: '付款截图', many: false, shape: 'tall' },
  { purpose: 'identity', label: '实名截图', many: false, shape: 'tall' },
  { purpose: 'pay_real_name', label: '支付实名', many: false, shape: 'tall' },
  { purpose: 'internal', label: '其他', many: true, shape: 'tall' },
  { purpose: 'game', label: '自定义截图', many: true, shape: 'custom' },
]

export const CUSTOM_PURPOSE = 'game'

export interface ReadonlyPurpose {
  purpose: string
  label: string
  note: string
}

const MADE_BY_FLOWS = '业务流程生成，不可修改'

/** Pictures made by other flows: shown, never changed here. */
export const READONLY_PURPOSES: readonly ReadonlyPurpose[] = [
  { purpose: 'attribute', label: '属性图片', note: '在游戏资料中维护' },
  { purpose: 'platform_profile', label: '平台资料截图', note: MADE_BY_FLOWS },
  { purpose: 'sale_receipt', label: '收款截图', note: MADE_BY_FLOWS },
]

/** A picture of an account as the slots show it. */
export interface ScreenshotImage {
  id: string
  purpose: string
  label: string
  /** The content; null until it is loaded. */
  picture: PreparedPicture | null
}

/** A picture handed over with its purpose (phone upload, pictures of a new account). */
export interface PurposedPicture extends PreparedPicture {
  purpose: string
}

export function slotOf(purpose: string): ScreenshotSlot | undefined {
  return SCREENSHOT_SLOTS.find((slot) => slot.purpose === purpose)
}

/** The label of any purpose shown to the user; undefined for purposes not shown. */
export function purposeLabel(purpose: string): string | undefined {
  return slotOf(purpose)?.label ?? READONLY_PURPOSES.find((item) => item.purpose === purpose)?.label
}

/** A slot is shown when it may be edited or when it holds pictures. */
export function visibleSlots(
  images: readonly Pick<ScreenshotImage, 'purpose'>[],
  editable: boolean,
): ScreenshotSlot[] {
  return SCREENSHOT_SLOTS.filter(
    (slot) => editable || images.some((image) => image.purpose === slot.purpose),
  )
}

/** The count in a slot header: from two pictures on, in the custom slot from one. */
export function countText(slot: ScreenshotSlot, count: number): string {
  const least = slot.purpose === CUSTOM_PURPOSE ? 1 : 2
  return count >= least ? `${count} 张` : ''
}

/** A slot offers its upload tile while it takes many pictures or is still empty. */
export function showsUploadTile(slot: ScreenshotSlot, count: number): boolean {
  return slot.many || count === 0
}

/** What a batch of prepared pictures does to a slot. */
export type SlotBatch<T> =
  | { kind: 'none' }
  | { kind: 'add'; pictures: T[] }
  | { kind: 'replace'; target: ScreenshotImage; picture: T }

/**
 * A one-picture slot takes the last picture of a batch: it replaces the picture there,
 * or fills the empty slot. A many-picture slot takes them all.
 */
export function planBatch<T>(
  slot: ScreenshotSlot,
  current: readonly ScreenshotImage[],
  pictures: readonly T[],
): SlotBatch<T> {
  if (pictures.length === 0) return { kind: 'none' }
  if (slot.many) return { kind: 'add', pictures: [...pictures] }
  const last = pictures[pictures.length - 1]!
  const target = current.find((image) => image.purpose === slot.purpose)
  return target ? { kind: 'replace', target, picture: last } : { kind: 'add', pictures: [last] }
}

/**
 * The order after moving a picture forward: it swaps places with the nearest earlier
 * picture of the same purpose, whatever lies between. Null when it is the first of its
 * purpose (or not in the order).
 */
export function moveForward(
  order: readonly string[],
  id: string,
  purposeOf: (id: string) => string | undefined,
): string[] | null {
  const index = order.indexOf(id)
  if (index < 0) return null
  const purpose = purposeOf(id)
  for (let before = index - 1; before >= 0; before--) {
    if (purposeOf(order[before]!) !== purpose) continue
    const next = [...order]
    next[before] = id
    next[index] = order[before]!
    return next
  }
  return null
}

/** Received pictures grouped by purpose, groups in the order of their first picture. */
export function groupByPurpose<T extends { purpose: string }>(
  items: readonly T[],
): Map<string, T[]> {
  const groups = new Map<string, T[]>()
  for (const item of items) {
    const group = groups.get(item.purpose)
    if (group) group.push(item)
    else groups.set(item.purpose, [item])
  }
  return groups
}

/** The data address of a loaded picture; empty while it loads. */
export const imageAddress = (image: ScreenshotImage) =>
  image.picture ? pictureAddress(image.picture) : ''

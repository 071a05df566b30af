import { CUSTOM_PURPOSE, SCREENSHOT_SLOTS, slotOf } from '@/inventory/screenshots/slots'

/**
 * The columns a phone can send pictures to, in the order the phone page offers them: the
 * custom column first, then the account's slots.
 */
export const PHONE_PURPOSES = [
  ...SCREENSHOT_SLOTS.filter((slot) => slot.purpose === CUSTOM_PURPOSE),
  ...SCREENSHOT_SLOTS.filter((slot) => slot.purpose !== CUSTOM_PURPOSE),
].map((slot) => ({ value: slot.purpose, label: slot.label }))

export const phonePurposeLabel = (purpose: string) => slotOf(purpose)?.label ?? purpose

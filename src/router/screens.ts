import { FEATURES, type BusinessScreen } from '@/frame/features'

export type { AccessPolicy, BusinessScreen } from '@/frame/features'

/** The key of a business screen, as menu items name it. */
export type ComponentKey = string

/** The business screens every feature declares, by key. */
export const BUSINESS_SCREENS: Readonly<Record<string, BusinessScreen>> = FEATURES.screens

export function businessScreen(key: string | undefined): BusinessScreen | undefined {
  if (key === undefined || !Object.hasOwn(BUSINESS_SCREENS, key)) return undefined
  return BUSINESS_SCREENS[key]
}

import { composeFeatures } from './compose'
import type { Feature } from './defineFeature'

export { SETTINGS_HUBS, defineFeature, isBuilt, placeholderScreen } from './defineFeature'
export type {
  AccessPolicy,
  BusinessScreen,
  Feature,
  HeaderItem,
  HeaderSlot,
  MenuRow,
  ScreenLoader,
  SettingsHub,
  SettingsHubId,
  SettingsPageSpec,
} from './defineFeature'
export { composeFeatures } from './compose'

// Every feature folder's `feature.ts`, in folder order.
const modules = import.meta.glob<{ default: Feature }>('../../*/feature.ts', { eager: true })

/** The menus, screens, settings pages and routes of every feature. */
export const FEATURES = composeFeatures(
  Object.keys(modules)
    .sort()
    .map((path) => modules[path].default),
)

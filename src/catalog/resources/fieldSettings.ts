import {
  FIXED_ACCOUNT_FIELDS,
  fixedFieldSetting,
  type GameFieldSettings,
} from '@/inventory/attributes'

/** Whether a game shows a fixed account field and requires it at intake. */
export interface FieldSettingValue {
  required: boolean
  visible: boolean
}

export type FieldSettingsMap = Record<string, FieldSettingValue>

/** The vendor whose new games ask for the `uid` at intake. */
export const UID_VENDOR = '网易'

const fieldOf = (key: string) => FIXED_ACCOUNT_FIELDS.find((field) => field.key === key)

/** The settings of every fixed field as the game has them (defaults for none). */
export function gameFieldSettings(game?: GameFieldSettings | null): FieldSettingsMap {
  return Object.fromEntries(
    FIXED_ACCOUNT_FIELDS.map((field) => [field.key, fixedFieldSetting(game, field.key)]),
  )
}

/** Ticks or unticks "显示": a required row keeps it; hiding a row also stops requiring it. */
export function withVisible(
  settings: FieldSettingsMap,
  key: string,
  visible: boolean,
): FieldSettingsMap {
  const current = settings[key] ?? fixedFieldSetting(null, key)
  if (current.required) return settings
  return { ...settings, [key]: { required: false, visible } }
}

/** Ticks or unticks "入库必填": requiring also shows the row; unticking keeps "显示" as it is. */
export function withRequired(
  settings: FieldSettingsMap,
  key: string,
  required: boolean,
): FieldSettingsMap {
  if (fieldOf(key)?.neverRequired) return settings
  const current = settings[key] ?? fixedFieldSetting(null, key)
  return { ...settings, [key]: { required, visible: required || current.visible } }
}

/**
 * A new game's vendor changed: "网易" requires and shows the `uid`; leaving "网易" gives the
 * `uid` its default back. Other changes leave the settings alone.
 */
export function withVendor(
  settings: FieldSettingsMap,
  vendor: unknown,
  previous: unknown,
): FieldSettingsMap {
  const isUidVendor = (value: unknown) => typeof value === 'string' && value.trim() === UID_VENDOR
  if (isUidVendor(vendor) && !isUidVendor(previous)) {
    return { ...settings, uid: { required: true, visible: true } }
  }
  if (!isUidVendor(vendor) && isUidVendor(previous)) {
    return { ...settings, uid: fixedFieldSetting(null, 'uid') }
  }
  return settings
}

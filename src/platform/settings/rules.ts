import type {
  CallbackSettings,
  IntervalSettings,
  RecentNavigationSettings,
  RenovateSettings,
} from '@/platform/api/platformSettings'

/** One whole-number input of a settings dialog. */
export interface NumberField {
  key: string
  /** The name used in the messages ("请输入{label}"). */
  label: string
  /** The label shown above the input. */
  title: string
  unit: string
  min: number
  max: number
  help: string
}

export type NumberValues = Record<string, number>
/** What the inputs hold: text, or a number where a number input hands one over. */
export type NumberTexts = Record<string, string | number>

const entered = (text: string | number | undefined) => String(text ?? '').trim()

export const RECENT_FIELDS: readonly NumberField[] = [
  {
    key: 'limit',
    label: '保留数量',
    title: '保留数量',
    unit: '条',
    min: 1,
    max: 50,
    help: '全平台统一生效，默认8条，支持1至50条',
  },
]

const renovateField = (key: string, label: string, unit: string, max: number, help: string) => ({
  key,
  label,
  title: `${label}（${unit}）`,
  unit,
  min: 0,
  max,
  help,
})

export const RENOVATE_FIELDS: readonly NumberField[] = [
  renovateField(
    'delaySeconds',
    '下架后等待',
    '秒',
    300,
    '翻新时先在平台下架，等待该时长后再重新上架，避免平台上架时间不刷新；默认15秒，0表示立即上架',
  ),
  renovateField(
    'batchGapMinutes',
    '两批翻新间隔',
    '分钟',
    1440,
    '同一店铺上一批翻新结束后，间隔该时长才开始下一批；执行中的批次结束前下一批不会开始；默认0',
  ),
  renovateField(
    'accountGapSeconds',
    '每个号间隔',
    '秒',
    600,
    '一批翻新多个号时，翻新完一个号后等待该时长再翻新下一个，另计店铺的操作间隔；默认0',
  ),
]

export const SESSION_CHECK_FIELDS: readonly NumberField[] = [
  {
    key: 'intervalMinutes',
    label: '巡检间隔',
    title: '间隔分钟数',
    unit: '分钟',
    min: 1,
    max: 60,
    help: '全平台统一生效，默认3分钟，支持1至60分钟，保存后下一轮巡检起生效',
  },
]

export const SYNC_FIELDS: readonly NumberField[] = [
  {
    key: 'intervalMinutes',
    label: '同步间隔',
    title: '间隔分钟数',
    unit: '分钟',
    min: 1,
    max: 1440,
    help: '全平台统一生效，默认20分钟，支持1至1440分钟，保存后下一次发起同步起生效',
  },
]

const WHOLE_NUMBER = /^-?\d+$/

/** The message for one input, or null when it holds an allowed whole number. */
export function numberFieldError(field: NumberField, text: string | number): string | null {
  const value = entered(text)
  if (value === '') return `请输入${field.label}`
  if (!WHOLE_NUMBER.test(value)) return '请输入整数'
  const number = Number(value)
  if (number < field.min) return `最少 ${field.min} ${field.unit}`
  if (number > field.max) return `最多 ${field.max} ${field.unit}`
  return null
}

export function numberErrors(
  fields: readonly NumberField[],
  texts: NumberTexts,
): Record<string, string> {
  const errors: Record<string, string> = {}
  for (const field of fields) {
    const message = numberFieldError(field, texts[field.key] ?? '')
    if (message) errors[field.key] = message
  }
  return errors
}

/** The inputs of a dialog as it opens: the current values. */
export function numberTexts(fields: readonly NumberField[], values: NumberValues): NumberTexts {
  return Object.fromEntries(fields.map((field) => [field.key, String(values[field.key] ?? '')]))
}

/** The entered values; call only when there are no errors. */
export function numberValues(fields: readonly NumberField[], texts: NumberTexts): NumberValues {
  return Object.fromEntries(fields.map((field) => [field.key, Number(entered(texts[field.key]))]))
}

export function numbersChanged(
  fields: readonly NumberField[],
  current: NumberValues,
  texts: NumberTexts,
): boolean {
  return fields.some((field) => {
    const text = entered(texts[field.key])
    return !WHOLE_NUMBER.test(text) || Number(text) !== current[field.key]
  })
}

export const RECENT_REMOVAL_NOTE =
  '保存后将移除所有账号超出数量的较早记录，增加数量不会恢复已移除的记录'

/** Whether lowering the recent-pages limit to the entered number needs the removal note. */
export function recentRemovalNoteShown(current: number, text: string | number): boolean {
  const field = RECENT_FIELDS[0]!
  return numberFieldError(field, text) === null && Number(entered(text)) < current
}

export const recentText = (setting: RecentNavigationSettings) =>
  `每个工作身份保留 ${setting.limit} 条记录`

export const renovateText = (setting: RenovateSettings) =>
  `下架后等待 ${setting.delaySeconds} 秒再上架 · 每个号间隔 ${setting.accountGapSeconds} 秒 · 两批翻新间隔 ${setting.batchGapMinutes} 分钟`

export const sessionCheckText = (setting: IntervalSettings) =>
  `每 ${setting.intervalMinutes} 分钟检查一次`

export const syncText = (setting: IntervalSettings) =>
  `${setting.intervalMinutes} 分钟内只能同步一次`

export const NO_CALLBACK_TEXT = '未配置，不推送'

export const callbackText = (setting: CallbackSettings) => setting.url || NO_CALLBACK_TEXT

/** The signing secret as shown: its beginning and a fixed mask. */
export const maskSecret = (secret: string) => `${secret.slice(0, 9)}••••••••`

export const CALLBACK_URL_MAX = 500
const CALLBACK_URL = /^https?:\/\/\S+$/

/** The message for the callback address (checked after trimming), or null. */
export function callbackUrlError(text: string): string | null {
  const url = text.trim()
  if (url.length > CALLBACK_URL_MAX) return '最多500字'
  if (url === '' || CALLBACK_URL.test(url)) return null
  return '须为 http 或 https 开头的完整网址'
}

export function callbackChanged(current: CallbackSettings, url: string, regenerate: boolean) {
  return regenerate || url.trim() !== current.url
}

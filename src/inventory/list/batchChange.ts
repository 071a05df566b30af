import type {
  BatchChangeBody,
  GameAccount,
  PriceChangeMode,
  VersionedItem,
} from '@/inventory/accounts/types'
import type { FormField, FormFieldOption, FormValues } from '@/inventory/form'

/** What a batch dialog changes: the distribution tag, the price or the account tags. */
export type BatchMode = 'edit' | 'price' | 'tags'

export const BATCH_TITLES: Record<BatchMode, string> = {
  edit: '批量修改库存',
  price: '批量改价',
  tags: '修改账号标签',
}

type Rows = readonly Pick<GameAccount, 'id' | 'version'>[]

const items = (rows: Rows): VersionedItem[] =>
  rows.map((row) => ({ id: row.id, version: row.version }))

const ids = (value: unknown): string[] => (Array.isArray(value) ? value.map(String) : [])

/** A form value as text: absent or not a text counts as empty. */
export const textValue = (value: unknown): string => (typeof value === 'string' ? value : '')

// Account tags.

export type TagMode = 'add' | 'remove' | 'set'

export const TAG_MODES: { value: TagMode; label: string }[] = [
  { value: 'add', label: '追加' },
  { value: 'remove', label: '移除' },
  { value: 'set', label: '替换为' },
]

export const NO_TAG_MESSAGE = '请选择账号标签'

/** The fields of a tag change; adding or removing needs tags, replacing with none clears all. */
export function tagFields(mode: TagMode, tags: FormFieldOption[]): FormField[] {
  return [
    {
      name: 'tagMode',
      label: '修改方式',
      type: 'radio',
      chips: true,
      required: true,
      initialValue: 'add',
      options: TAG_MODES,
    },
    {
      name: 'tagIds',
      label: '账号标签',
      type: 'multi_select',
      description: '替换为且不选标签时清空全部标签',
      required: mode !== 'set',
      requiredMessage: NO_TAG_MESSAGE,
      options: tags,
    },
  ]
}

/** The batch change body for the given rows; the tags as ids, an absent choice as none. */
export function tagChangeBody(rows: Rows, mode: TagMode, tagIds: unknown): BatchChangeBody {
  return { items: items(rows), tagIds: ids(tagIds), tagMode: mode }
}

// Distribution tag.

/** The choice that takes the distribution tag away (sent as the empty text). */
export const CLEAR_TAG = '__clear'

export function editFields(distributionTags: FormFieldOption[]): FormField[] {
  return [
    {
      name: 'distributionTagId',
      label: '分发标签',
      type: 'select',
      required: true,
      options: [{ value: CLEAR_TAG, label: '清空标签' }, ...distributionTags],
    },
  ]
}

export function editBody(rows: Rows, choice: unknown): BatchChangeBody {
  const tag = textValue(choice)
  return { items: items(rows), distributionTagId: tag === CLEAR_TAG ? '' : tag }
}

// Prices.

/** The ticked rows, or every waiting and listed account carrying one of the chosen tags. */
export type PriceScope = 'rows' | 'tags'

export const PRICE_MODES: { value: PriceChangeMode; label: string }[] = [
  { value: 'set', label: '统一设为' },
  { value: 'add', label: '加减金额' },
  { value: 'percent', label: '按百分比' },
]

export const NO_DISTRIBUTION_TAG_MESSAGE = '请选择分发标签'
export const PRICE_VALUE_MESSAGE = '请填写正确的数值，最多两位小数'

export function scopeDescription(scope: PriceScope, count: number): string {
  return scope === 'tags'
    ? '作用于所选分发标签下全部待上架、已上架账号，不含作废号；员工只改自己录入的账号'
    : `仅修改明确勾选的 ${count} 个账号，每项独立检查权限与版本`
}

export function priceFields(scope: PriceScope, distributionTags: FormFieldOption[]): FormField[] {
  const fields: FormField[] = [
    {
      name: 'mode',
      label: '改价方式',
      type: 'radio',
      chips: true,
      required: true,
      initialValue: 'set',
      options: PRICE_MODES,
    },
    {
      name: 'value',
      label: '数值',
      required: true,
      description:
        '统一设为：新报价；加减金额：如 50 或 -50；按百分比：如 10 涨 10%、-5 降 5%。只改本系统报价，不同步平台',
    },
  ]
  if (scope === 'rows') return fields
  return [
    {
      name: 'distributionTagIds',
      label: '分发标签',
      type: 'multi_select',
      required: true,
      requiredMessage: NO_DISTRIBUTION_TAG_MESSAGE,
      options: distributionTags,
    },
    ...fields,
  ]
}

/**
 * Whether a typed price change is a number with at most two decimals: a new price is
 * never negative, an amount or a percentage may be.
 */
export function priceValueError(mode: PriceChangeMode, text: string): string | undefined {
  const pattern = mode === 'set' ? /^\d+(\.\d{1,2})?$/ : /^-?\d+(\.\d{1,2})?$/
  return pattern.test(text.trim()) ? undefined : PRICE_VALUE_MESSAGE
}

/** The body of a price change: by tag only the tags and the change, else the rows with it. */
export function priceChangeBody(
  scope: PriceScope,
  rows: Rows,
  values: FormValues,
): BatchChangeBody {
  const priceChange = {
    mode: values.mode as PriceChangeMode,
    value: textValue(values.value).trim(),
  }
  return scope === 'tags'
    ? { distributionTagIds: ids(values.distributionTagIds), priceChange }
    : { items: items(rows), priceChange }
}

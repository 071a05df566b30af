/** A fixed account field that a game may tune through its `fieldSettings`. */
export interface FixedAccountField {
  key: string
  label: string
  defaultRequired: boolean
  defaultHidden: boolean
  /** The game cannot require it. */
  neverRequired: boolean
}

const field = (
  key: string,
  label: string,
  flags: Partial<Omit<FixedAccountField, 'key' | 'label'>> = {},
): FixedAccountField => ({
  key,
  label,
  defaultRequired: false,
  defaultHidden: false,
  neverRequired: false,
  ...flags,
})

export const FIXED_ACCOUNT_FIELDS: readonly FixedAccountField[] = [
  field('uid', 'UID'),
  field('password', '游戏密码', { defaultRequired: true }),
  field('realNameStatus', '实名状态', { defaultRequired: true }),
  field('boundPhone', '绑定手机'),
  field('sellerPhone', '卖家手机'),
  field('costPrice', '回收价'),
  field('sellingPrice', '报价'),
  field('negotiable', '接受议价', { neverRequired: true }),
  field('recoveryEmployeeId', '回收客服'),
  field('recoveryChannelId', '收号渠道'),
  field('recoveryPaidAt', '收号付款时间'),
  field('rebindAt', '换绑时间', { defaultHidden: true, neverRequired: true }),
  field('distributionTagId', '分发标签'),
  field('tagIds', '账号标签'),
  field('productTitle', '商品标题'),
  field('productDescription', '商品描述'),
  field('notes', '账号备注'),
]

export interface FieldSetting {
  required?: boolean | null
  visible?: boolean | null
}

export interface GameFieldSettings {
  fieldSettings?: Record<string, FieldSetting | null | undefined> | null
}

/** Whether a game requires and shows a fixed field; a required field is always shown. */
export function fixedFieldSetting(
  game: GameFieldSettings | null | undefined,
  key: string,
): { required: boolean; visible: boolean } {
  const known = FIXED_ACCOUNT_FIELDS.find((entry) => entry.key === key)
  if (!known) return { required: false, visible: true }
  const setting = game?.fieldSettings?.[key]
  const required = !known.neverRequired && (setting?.required ?? known.defaultRequired)
  const visible = required || (setting?.visible ?? !known.defaultHidden)
  return { required, visible }
}

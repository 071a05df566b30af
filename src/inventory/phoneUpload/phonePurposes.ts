/** The columns a phone can send pictures to, in the order the phone page offers them. */
export const PHONE_PURPOSES = [
  { value: 'game', label: '自定义截图' },
  { value: 'cover', label: '首图' },
  { value: 'product_detail', label: '详情图' },
  { value: 'wallet', label: 'QQ钱包' },
  { value: 'payment', label: '付款截图' },
  { value: 'identity', label: '实名截图' },
  { value: 'pay_real_name', label: '支付实名' },
  { value: 'internal', label: '其他' },
] as const

export const phonePurposeLabel = (purpose: string) =>
  PHONE_PURPOSES.find((entry) => entry.value === purpose)?.label ?? purpose

import type { ChannelState, GameAccount } from '@/inventory/accounts/types'

export type ChipTone = 'error' | 'good' | 'inactive' | 'plain'

const ERROR_STATES = new Set([
  '下架失败',
  '重新上架失败',
  '导入失败',
  '审核被拒',
  '待下架',
  '已退回',
  '推送失败',
  '已删除',
])
const GOOD_STATES = new Set(['审核通过', '上架中', '出售中', '已售出'])

export function channelTone(state: string | undefined): ChipTone {
  if (!state) return 'plain'
  if (ERROR_STATES.has(state)) return 'error'
  if (GOOD_STATES.has(state)) return 'good'
  return state === '已撤下' ? 'inactive' : 'plain'
}

/** "{store} · {state}" and " · ¥{price}" when a price is known. */
export function channelChipText(entry: ChannelState): string {
  const name = entry.channelName || entry.channelId
  const price = entry.platformPrice || entry.listingPrice
  return [name, entry.state, price ? `¥${price}` : ''].filter(Boolean).join(' · ')
}

/** Names of the stores that still have to take the account down. */
export function pendingDelistNames(account: GameAccount): string[] {
  const states = account.channelStates ?? []
  return (account.pendingDelistChannelIds ?? []).map(
    (id) => states.find((entry) => entry.channelId === id)?.channelName || id,
  )
}

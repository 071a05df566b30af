import type { Platform } from '@/catalog/api/platforms'
import { readableDate } from '@/frame/list/tableText'
import type { Store } from '@/stores/api/channelAccounts'
import type { BadgeTone } from './groupList'

/** How often the login guide reads the store again while it waits for the sign-in. */
export const LOGIN_POLL_MS = 3000

/** How cards and the login guide name a store. */
export function storeLabel(store: Pick<Store, 'storeName' | 'notes' | 'channelName'>): string {
  return store.storeName || store.notes || store.channelName
}

/** How the switch and delete confirmations name a store. */
export function storeShortName(store: Pick<Store, 'notes' | 'channelName'>): string {
  return store.notes || store.channelName
}

export function storeDisabled(store: Pick<Store, 'enabled' | 'channelEnabled'>): boolean {
  return !store.enabled || !store.channelEnabled
}

const CONNECTION_TEXT: Record<Store['connectionStatus'], string> = {
  connecting: '登录中',
  expired: '登录已失效',
  unverified: '未登录',
  verified: '已登录',
}

export interface StoreState {
  label: string
  tone: BadgeTone
  /** "去登录" is offered. */
  canLogin: boolean
  /** The switch cannot be turned on (a switched-off store on a switched-off platform). */
  switchLocked: boolean
}

export function storeState(store: Store): StoreState {
  const disabled = storeDisabled(store)
  const status = store.connectionStatus
  let label = disabled ? '已停用' : (CONNECTION_TEXT[status] ?? CONNECTION_TEXT.unverified)
  if (!store.channelEnabled) label += ' · 平台已停用'
  const tone: BadgeTone = disabled
    ? 'muted'
    : status === 'verified'
      ? 'ok'
      : status === 'expired'
        ? 'danger'
        : 'warn'
  return {
    label,
    tone,
    canLogin: !disabled && (status === 'unverified' || status === 'expired'),
    switchLocked: !store.enabled && !store.channelEnabled,
  }
}

function markupText(markup: string): string {
  const value = Number(markup)
  if (!markup || value === 0) return ''
  return value > 0 && !markup.startsWith('+') ? `+${markup}` : markup
}

/** The card's lines under the store's name. */
export function storeLines(store: Store): string[] {
  const d = store.distribution
  let price = '未设置分发'
  if (d) {
    price = [`报价 ×${d.ratio}%`, markupText(d.markup)].filter(Boolean).join(' ')
    if (d.renovateEnabled) price += ` · 每 ${d.renovateAfterDays} 天翻新`
  }
  let login = `登录账号 ${store.loginAccountMasked || '未保存'}`
  if (store.credentialBound) login += ' · 已保存密码'
  return [
    price,
    `平台身份 ${store.externalUserId || '尚未登录'}`,
    login,
    `更新于 ${readableDate(store.updatedAt)}`,
  ]
}

export interface StoreGroup {
  code: string
  name: string
  iconUrl?: string
  stores: Store[]
}

/**
 * The screen's blocks: enabled platforms in list order, then platforms only the stores
 * name, in order of first appearance; empty blocks are left out.
 */
export function groupStores(
  platforms: readonly Platform[],
  stores: readonly Store[],
): StoreGroup[] {
  const groups: StoreGroup[] = platforms
    .filter((platform) => platform.enabled !== false)
    .map((platform) => ({
      code: platform.code,
      name: platform.name,
      iconUrl: platform.iconUrl,
      stores: [],
    }))
  for (const store of stores) {
    let group = groups.find((entry) => entry.code === store.channelCode)
    if (!group) {
      group = {
        code: store.channelCode,
        name: store.channelName,
        iconUrl: store.iconUrl,
        stores: [],
      }
      groups.push(group)
    }
    group.stores.push(store)
  }
  return groups.filter((group) => group.stores.length > 0)
}

import { h } from 'vue'
import { openConfirmDialog } from '@/frame/list'
import { notify } from '@/ui'
import { startStoreSync, type SyncStore } from '@/stores/api/channelAccounts'
import type { BadgeTone, GroupListItem } from './groupList'

const SYNC_BUSY = ['排队', '执行中']

/** Why a store cannot take part in a sync; null when it can. */
export function syncBlock(store: SyncStore): string | null {
  if (!store.enabled || !store.channelEnabled) return '已停用'
  if (store.connectionStatus === 'expired') return '登录已失效'
  if (store.connectionStatus === 'connecting') return '登录中'
  if (store.connectionStatus === 'verified') {
    return SYNC_BUSY.includes(store.syncStatus ?? '') ? '同步中' : null
  }
  return '未登录'
}

/** The store as a row of the sync dialog: blocked rows cannot be ticked. */
export function syncRow(store: SyncStore): GroupListItem {
  const block = syncBlock(store)
  const tone: BadgeTone = block === null ? 'ok' : block === '同步中' ? 'warn' : 'muted'
  return {
    id: store.id,
    name: store.storeName || store.notes || store.externalUserId || store.channelName,
    channelCode: store.channelCode,
    channelName: store.channelName,
    iconUrl: store.iconUrl,
    accountType: store.accountType,
    externalUserId: store.externalUserId,
    extra: store.storeName && store.notes ? store.notes : undefined,
    disabled: block !== null,
    badge: { label: block ?? '已登录', tone },
  }
}

/** "{platform} · {name}" as the failure lines name a store. */
export function syncLabel(store: SyncStore): string {
  const name = store.storeName || store.notes
  return name ? `${store.channelName} · ${name}` : store.channelName
}

function failureMessage(error: unknown): string {
  return error instanceof Error && error.message ? error.message : '发起失败'
}

/** Starts the stores' syncs one after another; a failure is noted and the next one goes on. */
export async function startSyncs(
  stores: readonly SyncStore[],
): Promise<{ started: number; failures: string[] }> {
  const failures: string[] = []
  let started = 0
  for (const store of stores) {
    try {
      await startStoreSync(store.id)
      started++
    } catch (error) {
      failures.push(`${syncLabel(store)}：${failureMessage(error)}`)
    }
  }
  return { started, failures }
}

export interface SyncRunHandlers {
  /** The run goes on (true) or has ended (false). */
  running: (on: boolean) => void
  /** The run has ended; the launcher closes. */
  done: () => void
  /** Opens the task center on every task. */
  showTasks: () => void
}

/**
 * Confirms the sync of the chosen stores, starts them and reports the outcome. Nothing is
 * sent when no store is chosen.
 */
export function confirmInventorySync(stores: readonly SyncStore[], on: SyncRunHandlers): void {
  if (stores.length === 0) {
    notify.warning('请至少选择一个店铺')
    return
  }
  const n = stores.length
  openConfirmDialog({
    title: `同步 ${n} 个店铺的账号？`,
    description:
      '更新已有库存账号的平台状态，对不上的商品跳过、不新建账号；平台已卖出的账号会自动下架其他平台',
    content: () =>
      h(
        'ul',
        { class: 'mt-2 list-disc pl-5 text-sm text-ink' },
        stores.map((store) =>
          h('li', { key: store.id }, `${store.channelName} · ${syncRow(store).name}`),
        ),
      ),
    tone: 'warning',
    confirmText: `同步 ${n} 个店铺`,
    cancelText: '返回',
    onConfirm: async () => {
      on.running(true)
      try {
        const { started, failures } = await startSyncs(stores)
        on.done()
        if (failures.length > 0) {
          notify.error(`${failures.length} 个店铺未能发起同步`, {
            description: failures.join('；'),
          })
        }
        if (started > 0) {
          notify.success(`已开始同步 ${started} 个店铺`, {
            action: { label: '查看任务', onClick: on.showTasks },
          })
        }
      } finally {
        on.running(false)
      }
    },
  })
}

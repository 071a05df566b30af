import { openConfirmDialog } from '@/frame/list'
import { notify } from '@/ui'
import { deleteStore, updateStore, type Store } from '@/stores/api/channelAccounts'
import { storeShortName } from './storeView'

/**
 * Switches a store on or off. Switching off is confirmed first; a failed change keeps the
 * confirmation open (the request layer shows the error).
 */
export function toggleStore(store: Store, changed: () => void): void {
  const name = storeShortName(store)
  const enabled = !store.enabled
  const change = async () => {
    await updateStore(store.id, { channelCode: store.channelCode, enabled, notes: store.notes })
    notify.success(enabled ? `已启用${name}，请重新登录店铺` : `已停用${name}`)
    changed()
  }
  if (enabled) {
    change().catch(() => undefined)
    return
  }
  openConfirmDialog({
    title: `停用${name}？`,
    content: '停用后不能再上架到该店铺，自动任务停止并清除登录；平台上已有商品不会下架',
    destructive: true,
    confirmText: '停用',
    onConfirm: change,
  })
}

/** Deletes a (switched-off) store after its confirmation. */
export function removeStore(store: Store, changed: () => void): void {
  const name = storeShortName(store)
  openConfirmDialog({
    title: `删除${name}？`,
    content: '删除后不能恢复；有上架、任务或同步记录的店铺只能停用',
    destructive: true,
    confirmText: '确认删除',
    onConfirm: async () => {
      await deleteStore(store.id)
      notify.success(`已删除${name}`)
      changed()
    },
  })
}

import { openConfirmDialog } from '@/frame/list'
import { notify } from '@/ui'
import { setChannelEnabled, type Channel } from '@/catalog/api/channels'
import { deleteSyncAccount, type SyncAccount } from '@/catalog/api/syncAccounts'

/**
 * Opens or closes a platform to the tenants. Opening applies at once; closing asks first, and
 * a failed change keeps the confirmation open (the request layer shows the error).
 */
export function switchChannel(channel: Channel, changed: () => void): void {
  const enabled = !channel.enabled
  const change = async () => {
    await setChannelEnabled(channel.code, enabled)
    notify.success(enabled ? `已启用${channel.name}` : `已禁用${channel.name}`)
    changed()
  }
  if (enabled) {
    change().catch(() => undefined)
    return
  }
  openConfirmDialog({
    title: `禁用${channel.name}？`,
    content: `禁用后所有商家不能新建或启用${channel.name}店铺，也不能向${channel.name}上架账号`,
    destructive: true,
    confirmText: '禁用',
    onConfirm: change,
  })
}

/** Deletes a platform's sync account after its confirmation. */
export function removeSyncAccount(
  channel: Channel,
  account: SyncAccount,
  changed: () => void,
): void {
  openConfirmDialog({
    title: `删除${channel.name}同步账号？`,
    content: '删除后登录态与保存的密码一并清除，平台同步要重新设置并登录同步账号后才能继续',
    destructive: true,
    confirmText: '删除',
    onConfirm: async () => {
      await deleteSyncAccount(account.id)
      notify.success(`已删除${channel.name}同步账号`)
      changed()
    },
  })
}

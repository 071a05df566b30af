import type { PermissionKey } from '@/client/session'
import type { ColumnDef } from '@/frame/list'
import type { GameAccount } from '@/inventory/accounts/types'

interface InventoryColumn {
  key: string
  title: string
  width?: number
  sortable?: boolean
  /** Offered only to users with `account.cost`. */
  cost?: boolean
  /** Offered only on the recovery tab. */
  recovery?: boolean
  fixed?: 'left' | 'right'
  format?: ColumnDef['format']
}

export const INVENTORY_COLUMNS: readonly InventoryColumn[] = [
  { key: 'number', title: '编号', width: 130, sortable: true, fixed: 'left' },
  { key: 'game', title: '游戏', width: 140, fixed: 'left' },
  { key: 'account', title: '账号', width: 220 },
  { key: 'accountType', title: '账号类型', width: 110 },
  { key: 'server', title: '区服', width: 110 },
  { key: 'recovery', title: '回收单', width: 90, recovery: true },
  { key: 'recoverySettle', title: '回收结算', width: 100, recovery: true },
  { key: 'recoveryPaid', title: '回收已结', width: 100, recovery: true, cost: true },
  { key: 'recoveryPayable', title: '回收应结', width: 100, recovery: true, cost: true },
  { key: 'recoveryOverpaid', title: '回收多结', width: 100, recovery: true, cost: true },
  { key: 'status', title: '流转状态', width: 170, sortable: true },
  { key: 'phone', title: '手机号', width: 130 },
  { key: 'rebindCooldown', title: '换绑CD', width: 140 },
  { key: 'accountStatus', title: '账号状态', width: 100, sortable: true },
  { key: 'statusReason', title: '问题号 / 作废原因', width: 150 },
  { key: 'realNameStatus', title: '实名状态', width: 100, sortable: true },
  { key: 'sellingPrice', title: '报价', width: 140 },
  { key: 'costPrice', title: '回收价', width: 120, cost: true },
  { key: 'salePrice', title: '出售价', width: 100 },
  { key: 'orderNo', title: '订单号', width: 140 },
  { key: 'saleChannel', title: '销售平台', width: 110 },
  { key: 'refund', title: '退款', width: 90 },
  { key: 'profit', title: '利润', width: 90, cost: true },
  { key: 'employee', title: '回收客服', width: 100 },
  { key: 'recoveryChannel', title: '收号渠道', width: 100 },
  { key: 'acquiredAt', title: '入库时间', width: 110, sortable: true },
  { key: 'updatedAt', title: '更新时间', width: 110, sortable: true },
  { key: 'createdAt', title: '创建时间', width: 110, sortable: true },
  { key: 'tags', title: '分发标签', width: 110 },
  { key: 'accountTags', title: '账号标签', width: 160 },
  { key: 'channels', title: '店铺', width: 220 },
  { key: 'cover', title: '商品首图', width: 90 },
  { key: 'dataStatus', title: '数据来源 / 整理', width: 170 },
  { key: 'notes', title: '账号备注', width: 200 },
  { key: 'stockAge', title: '库龄（天）', width: 90 },
  { key: 'listedDays', title: '在架天数', width: 90 },
  { key: 'expectedProfit', title: '预估毛利', width: 100, cost: true },
  { key: 'actions', title: '操作', width: 200, fixed: 'right' },
]

/** Columns that the settings cannot hide. */
export const FIXED_COLUMNS: ReadonlySet<string> = new Set(['actions'])

/** The columns a user is offered on a tab, in order. */
export function offeredColumns(
  can: (key: PermissionKey) => boolean,
  tab: string,
): readonly InventoryColumn[] {
  const showCost = can('account.cost')
  return INVENTORY_COLUMNS.filter(
    (column) => (!column.cost || showCost) && (!column.recovery || tab === 'recovery'),
  )
}

export function columnDefs(columns: readonly InventoryColumn[]): ColumnDef<GameAccount>[] {
  return columns.map((column) => ({
    key: column.key,
    title: column.title,
    width: column.width,
    ...(column.sortable && { sorter: true }),
    ...(column.fixed && { fixed: column.fixed }),
  }))
}

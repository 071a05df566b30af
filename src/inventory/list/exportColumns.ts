/** The groups the export dialog offers its columns in, in this order. */
export const EXPORT_GROUPS = ['金额', '账号资料', '人员与时间'] as const
export type ExportGroup = (typeof EXPORT_GROUPS)[number]

/** One column the workbook can have. */
export interface ExportColumn {
  /** The key sent in `fields`. */
  key: string
  label: string
  group: ExportGroup
  /** What the preview shows in its example row. */
  example: string
  /** Ticked when the dialog opens. */
  ticked: boolean
  /** Money columns are summed in the sheet's first row under this label. */
  sum?: string
  /** Offered only to users who may see cost prices. */
  cost?: boolean
}

export const EXPORT_COLUMNS: readonly ExportColumn[] = [
  { key: 'loginAccount', label: '游戏账号', group: '账号资料', example: '******', ticked: true },
  { key: 'uid', label: 'UID', group: '账号资料', example: '10086001', ticked: false },
  { key: 'accountTypeName', label: '账号类型', group: '账号资料', example: '安卓QQ', ticked: true },
  { key: 'serverName', label: '区服', group: '账号资料', example: '国际服 / 美服', ticked: true },
  { key: 'status', label: '流转状态', group: '账号资料', example: '已售出', ticked: true },
  { key: 'accountStatus', label: '账号状态', group: '账号资料', example: '正常', ticked: true },
  { key: 'realNameStatus', label: '实名状态', group: '账号资料', example: '可二次', ticked: true },
  { key: 'tagIds', label: '账号标签', group: '账号资料', example: '优质库存', ticked: false },
  {
    key: 'gameAttributes',
    label: '游戏属性',
    group: '账号资料',
    example: '按游戏展开',
    ticked: true,
  },
  {
    key: 'costPrice',
    label: '回收价',
    group: '金额',
    example: '100.00',
    ticked: true,
    sum: '总回收价',
    cost: true,
  },
  {
    key: 'acquiredAt',
    label: '收号时间',
    group: '人员与时间',
    example: '12-01 09:30',
    ticked: false,
  },
  {
    key: 'recoveryChannelId',
    label: '收号渠道',
    group: '人员与时间',
    example: '自营渠道',
    ticked: false,
  },
  {
    key: 'recoveryEmployeeId',
    label: '回收客服',
    group: '人员与时间',
    example: '示例客服',
    ticked: true,
  },
  {
    key: 'sellingPrice',
    label: '报价',
    group: '金额',
    example: '180.00',
    ticked: true,
    sum: '总报价',
  },
  {
    key: 'salePrice',
    label: '出售价',
    group: '金额',
    example: '165.00',
    ticked: false,
    sum: '总出售价',
  },
  { key: 'soldAt', label: '出售时间', group: '人员与时间', example: '12-05 14:20', ticked: false },
  {
    key: 'updatedAt',
    label: '更新时间',
    group: '人员与时间',
    example: '12-05 14:30',
    ticked: true,
  },
]

/** The inventory number: always the workbook's first column. */
export const NUMBER_COLUMN = { label: '库存编号', example: 'A00001' }

/** The columns a user is offered, in table order. */
export function offeredExportColumns(showCost: boolean): ExportColumn[] {
  return EXPORT_COLUMNS.filter((column) => showCost || !column.cost)
}

/** The `fields` parameter: the ticked keys in table order, or `none` for the number alone. */
export function exportFields(
  columns: readonly ExportColumn[],
  ticked: ReadonlySet<string>,
): string {
  const keys = columns.filter((column) => ticked.has(column.key)).map((column) => column.key)
  return keys.length ? keys.join(',') : 'none'
}

/** What the preview sketch of the workbook shows for the ticked columns. */
export function exportPreview(columns: readonly ExportColumn[], ticked: ReadonlySet<string>) {
  const chosen = columns.filter((column) => ticked.has(column.key))
  return {
    sums: ['汇总 · 1 条', ...chosen.filter((c) => c.sum).map((c) => `${c.sum} ¥${c.example}`)],
    title: '账号库存 · 示例游戏',
    section: '库存明细',
    header: [NUMBER_COLUMN.label, ...chosen.map((column) => column.label)],
    example: [NUMBER_COLUMN.example, ...chosen.map((column) => column.example)],
  }
}

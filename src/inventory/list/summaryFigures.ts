import { valueText } from '@/ui/valueText'
import { isNegativeMoney } from '@/inventory/accounts/derived'
import type { AccountListAnswer } from '@/inventory/accounts/types'

export interface SummaryFigure {
  key: string
  label: string
  value: string
  unit?: string
  note?: string
  /** A second line of the note: what exactly the figure covers. */
  detail?: string
  negative?: boolean
  /** Status and platform counts come after a separator. */
  counted?: boolean
}

/** What the stock sums cover; the service counts the same accounts for the stock age and profit. */
const VALID_STOCK = '有效库存：筛选范围内未出售、未作废且不在售后中的账号（含出售中）'

const shown = (value: unknown): string =>
  value === null || value === undefined || value === '' ? '—' : valueText(value)

/** The figures of the summary line from the last list answer. */
export function summaryFigures(
  answer: AccountListAnswer | null,
  showCost: boolean,
): SummaryFigure[] {
  const stats = answer?.stats
  const figures: SummaryFigure[] = []
  if (showCost)
    figures.push({
      key: 'totalCost',
      label: '库存回收价',
      value: shown(answer?.totalCost),
      unit: '元',
      note: '有效库存回收价合计',
      detail: `${VALID_STOCK}；回收价未填的不计`,
    })
  figures.push(
    {
      key: 'totalSellingPrice',
      label: '库存报价',
      value: shown(answer?.totalSellingPrice),
      unit: '元',
      note: '有效库存报价合计',
      detail: `${VALID_STOCK}；报价未填的不计`,
    },
    {
      key: 'avgStockDays',
      label: '平均库龄',
      value: shown(stats?.avgStockDays),
      unit: '天',
      note: '在库账号（未出售、未作废）按收号时间计，缺失时用入库或录入时间',
    },
  )
  const profit = stats?.expectedProfit
  if (profit !== undefined && profit !== null && profit !== '')
    figures.push({
      key: 'expectedProfit',
      label: '预计毛利',
      value: String(profit),
      unit: '元',
      note: `在库账号报价减回收价合计，计入 ${stats?.profitCovered ?? 0} 个同时有报价与回收价的账号`,
      negative: isNegativeMoney(String(profit)),
    })
  for (const entry of stats?.statuses ?? [])
    figures.push({
      key: `status:${entry.status}`,
      label: entry.status,
      value: String(entry.count),
      note: `筛选范围内「${entry.status}」的账号数`,
      counted: true,
    })
  for (const entry of stats?.online ?? [])
    figures.push({
      key: `online:${entry.channelId}`,
      label: `${entry.channelName}在售`,
      value: String(entry.count),
      note: `在${entry.channelName}审核通过且未撤下的账号数`,
      counted: true,
    })
  return figures
}

/** Zero amounts and missing values are drawn muted. */
export function isMutedValue(value: string): boolean {
  return value === '—' || value === '…' || /^0+(\.0+)?$/.test(value)
}

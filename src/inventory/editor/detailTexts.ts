import type { GameAccount, Money } from '@/inventory/accounts/types'

const EMPTY = '—'

const amount = (value: Money | null | undefined): number | undefined => {
  if (value === null || value === undefined || value === '') return undefined
  const number = Number(value)
  return Number.isFinite(number) ? number : undefined
}

/** "¥{x}", or "—" without a price. */
export function moneyText(value: Money | null | undefined): string {
  return value === null || value === undefined || value === '' ? EMPTY : `¥${value}`
}

/** The asking price less the buy-in price, when both are set and numeric. */
export function grossProfitText(
  cost: Money | null | undefined,
  selling: Money | null | undefined,
): string {
  const a = amount(cost)
  const b = amount(selling)
  return a === undefined || b === undefined ? EMPTY : `¥${(b - a).toFixed(2)}`
}

/** The account type's name and the server's path, the non-empty ones joined by " · ". */
export function accountClassText(account: GameAccount, serverLabel: string): string {
  return [account.accountTypeName ?? account.accountType, serverLabel]
    .filter((part) => !!part)
    .join(' · ')
}

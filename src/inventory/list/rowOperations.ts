import { REASON_ACTIONS } from '@/inventory/actions/actionFields'
import {
  COPY_PRODUCT_TEXT,
  menuOperations,
  primaryOperation,
  type AccountOperation,
} from '@/inventory/accounts/operations'
import type { GameAccount } from '@/inventory/accounts/types'

/**
 * Operations whose dialogs exist in this build. The others (editing, settlement,
 * selling, after-sale and distribution) join this set when their dialogs are written.
 */
export const ENABLED_OPERATION_KEYS: ReadonlySet<string> = new Set([
  ...REASON_ACTIONS,
  COPY_PRODUCT_TEXT,
])

export interface RowOperations {
  primary: AccountOperation | null
  menu: AccountOperation[]
}

/** The row's button and menu, limited to the operations this build can carry out. */
export function rowOperations(
  account: GameAccount,
  offered: readonly AccountOperation[],
  enabled: ReadonlySet<string> = ENABLED_OPERATION_KEYS,
): RowOperations {
  const primary = primaryOperation(account, offered)
  return {
    primary: primary && enabled.has(primary.key) ? primary : null,
    menu: menuOperations(account, offered).filter((operation) => enabled.has(operation.key)),
  }
}

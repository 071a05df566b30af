import { http, type RequestOptions } from '@/client/http'
import type { AccountView, AccountViewList } from '@/inventory/accounts/types'

const PATH = '/navigation/account-views'

/** The user's saved filter sets of every inventory tab. */
export function fetchAccountViews(options: RequestOptions = {}): Promise<AccountViewList> {
  return http.get<AccountViewList>(PATH, options)
}

/**
 * Stores the whole list (all tabs) on the version last read; a list changed meanwhile
 * elsewhere is refused (409). Answers the stored list.
 */
export function storeAccountViews(
  views: readonly AccountView[],
  version: number,
  options: RequestOptions = {},
): Promise<AccountViewList> {
  return http.put<AccountViewList>(PATH, { views, version }, options)
}

import { http, type RequestOptions } from '@/client/http'
import type { StoreListing } from '@/inventory/accounts/types'

/** What can be asked of one store listing; each answers the listing as it now stands. */
export type ListingAction =
  'auth' | 'auth-status' | 'auth-restart' | 'publish-recheck' | 'relist' | 'delist'

/** Runs an action on one store listing of an account. */
export function runListingAction(
  accountId: string,
  listingId: string,
  action: ListingAction,
  options: RequestOptions = {},
): Promise<StoreListing> {
  return http.post<StoreListing>(
    `/game-accounts/${encodeURIComponent(accountId)}/listings/${encodeURIComponent(listingId)}/actions/${action}`,
    {},
    options,
  )
}

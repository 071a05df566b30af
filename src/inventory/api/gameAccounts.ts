import { http, idempotencyOptions, type RequestOptions } from '@/client/http'
import { sealedPatch, sealedPost } from '@/client/jwe'
import type {
  AccountDetail,
  AccountExportFile,
  AccountListAnswer,
  AccountWriteBody,
  BatchChangeBody,
  BatchItemResult,
  DelistPreview,
  DistributeAnswer,
  DistributeBody,
  DistributionCheck,
  DistributionStoresAnswer,
  GameAccount,
  IntakeCheck,
  PublicProduct,
} from '@/inventory/accounts/types'
import type { AccountDataSources } from '@/inventory/editor/dataSources'

const BASE = '/game-accounts'

function accountPath(id: string, rest = ''): string {
  return `${BASE}/${encodeURIComponent(id)}${rest}`
}

/** One page of the inventory; `query` holds the flat filters plus `page` and `pageSize`. */
export function listGameAccounts(
  query: Record<string, string | number>,
  options: RequestOptions = {},
): Promise<AccountListAnswer> {
  return http.get<AccountListAnswer>(BASE, { ...options, params: query })
}

export function getGameAccount(id: string, options: RequestOptions = {}): Promise<AccountDetail> {
  return http.get<AccountDetail>(accountPath(id), options)
}

/** Creates an account; pass the same key again when retrying the same creation. */
export function createGameAccount(
  body: AccountWriteBody,
  idempotencyKey: string,
  options: RequestOptions = {},
): Promise<GameAccount> {
  return sealedPost<GameAccount>(BASE, body, withKey(options, idempotencyKey))
}

/** The update body: the changes and the version they were made on. */
export type AccountUpdateBody = AccountWriteBody & { version: number }

/**
 * Updates an account; pass the same key again when retrying the same change. The service
 * refuses (409) a change made on an older version than the stored one.
 */
export function updateGameAccount(
  id: string,
  body: AccountUpdateBody,
  idempotencyKey: string,
  options: RequestOptions = {},
): Promise<GameAccount> {
  return sealedPatch<GameAccount>(accountPath(id), body, withKey(options, idempotencyKey))
}

/** The in-cell remark editor's save: only the notes, without an idempotency key. */
export function updateAccountNotes(
  id: string,
  notes: string,
  options: RequestOptions = {},
): Promise<GameAccount> {
  return sealedPatch<GameAccount>(accountPath(id), { notes }, options)
}

/** Reveals the stored game password; the service records every reveal. */
export function revealPassword(
  id: string,
  options: RequestOptions = {},
): Promise<{ password: string }> {
  return http.post<{ password: string }>(accountPath(id, '/credentials/reveal'), {}, options)
}

/** Runs an account action; callers reload afterwards (the answer is not read). */
export async function runAccountAction(
  id: string,
  action: string,
  body: Record<string, unknown> = {},
  options: RequestOptions = {},
): Promise<void> {
  await http.post(accountPath(id, `/actions/${encodeURIComponent(action)}`), body, {
    ...options,
    responseReturn: 'body',
  })
}

export function batchChangeAccounts(
  body: BatchChangeBody,
  options: RequestOptions = {},
): Promise<{ items: BatchItemResult[] }> {
  return http.patch<{ items: BatchItemResult[] }>(`${BASE}/batch`, body, options)
}

/** A large inventory takes the service a while to write out. */
export const EXPORT_TIMEOUT_MS = 120_000

/**
 * The inventory as a workbook: `query` holds the list's filters (without paging), `fields`
 * the chosen column keys joined by commas, or `none` for the inventory number alone.
 */
export function exportGameAccounts(
  query: Readonly<Record<string, string>>,
  fields: string,
  options: RequestOptions = {},
): Promise<AccountExportFile> {
  return http.get<AccountExportFile>(`${BASE}/export`, {
    timeout: EXPORT_TIMEOUT_MS,
    ...options,
    // The workbook's times are written on this machine's clock.
    params: { ...query, fields, utcOffsetMinutes: String(-new Date().getTimezoneOffset()) },
  })
}

export function fetchDistributionStores(
  options: RequestOptions = {},
): Promise<DistributionStoresAnswer> {
  return http.get<DistributionStoresAnswer>(`${BASE}/distribute`, options)
}

export function checkDistribution(
  accountIds: readonly string[],
  options: RequestOptions = {},
): Promise<DistributionCheck> {
  return http.post<DistributionCheck>(`${BASE}/distribute-check`, { accountIds }, options)
}

export function previewDelisting(
  accountIds: readonly string[],
  options: RequestOptions = {},
): Promise<DelistPreview> {
  return http.post<DelistPreview>(`${BASE}/delist-preview`, { accountIds }, options)
}

export function distributeAccounts(
  body: DistributeBody,
  options: RequestOptions = {},
): Promise<DistributeAnswer> {
  return http.post<DistributeAnswer>(`${BASE}/distribute`, body, options)
}

export function fetchPublicProduct(
  id: string,
  options: RequestOptions = {},
): Promise<PublicProduct> {
  return http.get<PublicProduct>(accountPath(id, '/public-product'), options)
}

export function fetchDataSources(
  id: string,
  options: RequestOptions = {},
): Promise<AccountDataSources> {
  return http.get(accountPath(id, '/data-sources'), options)
}

/** Whether the game already holds a live account with this login, and earlier ones. */
export function checkIntake(
  gameId: string,
  loginAccount: string,
  options: RequestOptions = {},
): Promise<IntakeCheck> {
  return http.get<IntakeCheck>(`${BASE}/intake-check`, {
    ...options,
    params: { gameId, loginAccount },
  })
}

function withKey(options: RequestOptions, key: string): RequestOptions {
  const keyed = idempotencyOptions(key)
  return { ...options, headers: { ...options.headers, ...keyed.headers } }
}

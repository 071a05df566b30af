import { http } from '@/client/http'

export type SyncAccountType = 'merchant' | 'personal'

/** The operator's own account on a trading platform, used to read its catalogue and settings. */
export interface SyncAccount {
  id: string
  channelCode: string
  /** 螃蟹 only. */
  accountType?: SyncAccountType
  enabled: boolean
  /** `verified`, `expired` or another state of the login on the login machine. */
  connectionStatus: string
  externalUserId?: string
  loginAccountMasked?: string
  credentialBound?: boolean
  notes?: string
}

/** What the dialog sends; credentials only when given, `accountType` only for 螃蟹. */
export interface SyncAccountBody {
  accountType?: SyncAccountType
  notes: string
  loginAccount?: string
  password?: string
}

export async function listSyncAccounts(): Promise<SyncAccount[]> {
  const answer = await http.get<{ items?: SyncAccount[] }>('/saas/sync-accounts')
  return answer?.items ?? []
}

export function createSyncAccount(
  body: SyncAccountBody & { channelCode: string },
): Promise<SyncAccount> {
  return http.post<SyncAccount>('/saas/sync-accounts', body)
}

export function updateSyncAccount(id: string, body: SyncAccountBody): Promise<SyncAccount> {
  return http.patch<SyncAccount>(`/saas/sync-accounts/${encodeURIComponent(id)}`, body)
}

/** Deletes the account with its login state and saved password. */
export async function deleteSyncAccount(id: string): Promise<void> {
  await http.delete(`/saas/sync-accounts/${encodeURIComponent(id)}`)
}

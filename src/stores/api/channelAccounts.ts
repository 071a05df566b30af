import { http } from '@/client/http'

export type AccountType = 'merchant' | 'personal'
export type ConnectionStatus = 'unverified' | 'connecting' | 'verified' | 'expired'

export interface RenovateWindow {
  start: string
  end: string
}

/** A price interval with its own ratio and markup; `max` empty = no upper bound. */
export interface PriceRange {
  min: string
  max: string
  ratio: number
  markup: string
}

/** How a store lists, renovates and marks up the accounts it carries. */
export interface Distribution {
  listDelayMinutes: number
  intervalSeconds: number
  pushEnabled: boolean
  renovateEnabled: boolean
  renovateWindows: RenovateWindow[]
  renovateAfterDays: number
  renovateDailyLimit: number
  renovateGameIds: string[]
  ratio: number
  /** Decimal text in yuan, may be negative. */
  markup: string
  priceRanges: PriceRange[]
}

/** A tenant's seller account on an outside trading platform. */
export interface Store {
  id: string
  channelCode: string
  channelName: string
  channelEnabled: boolean
  enabled: boolean
  accountType: AccountType
  storeName: string
  notes: string
  externalUserId: string
  connectionStatus: ConnectionStatus
  loginAccountMasked: string
  credentialBound: boolean
  sellerPhone: string
  contactQq: string
  contactWechat: string
  subAccountId: string
  distribution: Distribution | null
  updatedAt: string
  iconUrl?: string
  /** The platform's message from the last failed sign-in; empty otherwise. */
  loginError?: string
}

/** The fields the editor sends on create and update. */
export interface StoreBody {
  channelCode: string
  accountType: AccountType
  storeName: string
  notes: string
  sellerPhone: string
  contactQq: string
  contactWechat: string
  subAccountId: string
  enabled: boolean
  distribution: Distribution
  /** Write-only: sent only when entered. */
  loginAccount?: string
  password?: string
}

export interface StoreQuery {
  keyword?: string
  channelCode?: string
}

export interface SessionImport {
  channelCode: string
  accountType: AccountType
  curl: string
  loginAccount: string
  storeName: string
}

export interface ImportedStore {
  id: string
  externalUserId: string
  storeName: string
  channelName: string
}

/** The first hundred stores that match; `ignoreToast` for quiet polling. */
export async function listStores(query: StoreQuery = {}, ignoreToast = false): Promise<Store[]> {
  const answer = await http.get<{ items?: Store[] }>('/channel-accounts', {
    params: { ...query, page: 1, pageSize: 100 },
    ignoreToast,
  })
  return answer?.items ?? []
}

export function createStore(body: StoreBody): Promise<Store> {
  return http.post<Store>('/channel-accounts', body)
}

export function updateStore(id: string, body: Partial<StoreBody>): Promise<Store> {
  return http.patch<Store>(`/channel-accounts/${encodeURIComponent(id)}`, body)
}

export async function deleteStore(id: string): Promise<void> {
  await http.delete(`/channel-accounts/${encodeURIComponent(id)}`)
}

/** Checks a copied browser request against the platform; nothing is stored. */
export function checkSession(body: SessionImport): Promise<{ externalUserId: string }> {
  return http.post('/channel-accounts/session-import', { ...body, dryRun: true })
}

/** Creates a signed-in store from a copied browser request. */
export function importSession(body: SessionImport): Promise<ImportedStore> {
  return http.post('/channel-accounts/session-import', { ...body, dryRun: false })
}

/** A store as the inventory sync lists it; `syncStatus` "排队" or "执行中" = a sync is under way. */
export interface SyncStore {
  id: string
  enabled: boolean
  channelEnabled: boolean
  connectionStatus: ConnectionStatus
  channelCode: string
  channelName: string
  storeName: string
  notes: string
  externalUserId: string
  accountType: AccountType
  iconUrl?: string
  syncStatus?: string
}

export async function listSyncStores(): Promise<SyncStore[]> {
  const answer = await http.get<{ items?: SyncStore[] }>('/account-sync/stores')
  return answer?.items ?? []
}

/**
 * Starts one store's inventory sync; the run itself is a platform task. A failure is not
 * toasted here: the caller reports the failures of a whole run together.
 */
export async function startStoreSync(id: string): Promise<void> {
  await http.post(`/account-sync/stores/${encodeURIComponent(id)}/sync`, undefined, {
    ignoreToast: true,
  })
}

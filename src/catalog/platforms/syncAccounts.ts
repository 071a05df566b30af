import type { BadgeTone } from '@/stores/channels/groupList'
import type { SyncAccount, SyncAccountBody, SyncAccountType } from '@/catalog/api/syncAccounts'

/** The platforms that keep a sync account. */
export const SYNC_PLATFORMS: readonly string[] = ['pangxie', 'panzhi']
/** The platform whose sync account has an identity type. */
export const TYPED_PLATFORM = 'pangxie'

export const supportsSyncAccount = (code: string) => SYNC_PLATFORMS.includes(code)

/** The login state of a sync account as its badge shows it. */
export function syncAccountState(account: SyncAccount): { label: string; tone: BadgeTone } {
  if (!account.enabled) return { label: '已停用', tone: 'muted' }
  if (account.connectionStatus === 'verified') return { label: '已登录', tone: 'ok' }
  if (account.connectionStatus === 'expired') return { label: '登录已失效', tone: 'danger' }
  return { label: '未登录', tone: 'warn' }
}

/** Who the account is: the platform user, else the masked login, else the notes. */
export function syncAccountSummary(account: SyncAccount): string {
  return account.externalUserId || account.loginAccountMasked || account.notes || '已设置'
}

export interface SyncAccountForm {
  accountType: SyncAccountType
  loginAccount: string
  password: string
  notes: string
}

/** The form opens with the account's type and notes; credentials always start empty. */
export function syncAccountForm(account: SyncAccount | null): SyncAccountForm {
  return {
    accountType: account?.accountType ?? 'merchant',
    loginAccount: '',
    password: '',
    notes: account?.notes ?? '',
  }
}

/** What is sent: credentials only when given, the identity type only for 螃蟹. */
export function syncAccountBody(form: SyncAccountForm, channelCode: string): SyncAccountBody {
  const loginAccount = form.loginAccount.trim()
  return {
    ...(channelCode === TYPED_PLATFORM && { accountType: form.accountType }),
    notes: form.notes.trim(),
    ...(loginAccount && { loginAccount }),
    ...(form.password && { password: form.password }),
  }
}

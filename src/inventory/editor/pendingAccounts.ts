import { markRaw } from 'vue'
import { createIdempotentSave } from '@/inventory/accounts/idempotentSave'
import type { AccountWriteBody, GameAccount } from '@/inventory/accounts/types'
import type { FormValues, PreparedPicture } from '@/inventory/form'

export type CreateAccount = (body: AccountWriteBody, key: string) => Promise<GameAccount>

/**
 * One new account of the entry dialog. Its creation keeps one idempotency key until it
 * succeeds, so a retry after a failure never creates the account twice.
 */
export interface PendingAccount {
  /** Identifies the form. */
  readonly id: string
  readonly seq: number
  readonly preset: FormValues
  /** The `Idempotency-Key` its creation sends. */
  readonly key: string
  create: (body: AccountWriteBody) => Promise<GameAccount>
}

export function newPendingAccount(
  seq: number,
  preset: FormValues,
  createAccount: CreateAccount,
): PendingAccount {
  let body: AccountWriteBody = {}
  const save = createIdempotentSave((key) => createAccount(body, key))
  return markRaw({
    id: crypto.randomUUID(),
    seq,
    preset,
    get key() {
      return save.key
    },
    create(next: AccountWriteBody) {
      body = next
      return save.run()
    },
  })
}

export interface EntryOutcome {
  /** The first pending account whose form is not filled in correctly; nothing was saved. */
  invalid?: PendingAccount
  /** Ids of the accounts created, in order. */
  created: string[]
  /** The pending accounts created now (to be removed from the dialog). */
  saved: PendingAccount[]
  /** Those whose creation failed; they stay for another try. */
  failed: PendingAccount[]
  /** Pictures of created accounts that could not be uploaded. */
  failedPictures: number
}

/** A picture chosen before the account existed, sent once it is created. */
export interface PendingPicture extends PreparedPicture {
  purpose: string
}

export interface PictureUpload {
  /** The pictures chosen for the pending account. */
  pictures: (account: PendingAccount) => readonly PendingPicture[]
  send: (accountId: string, picture: PendingPicture) => Promise<unknown>
}

/**
 * Saves the pending accounts in tab order: every form must be valid first, then each
 * account is created in turn and its chosen pictures are sent one by one. A failed
 * creation does not stop the later ones; a failed picture is counted, the account stays.
 */
export async function savePendingAccounts(
  pending: readonly PendingAccount[],
  collect: (account: PendingAccount) => AccountWriteBody | undefined,
  upload?: PictureUpload,
): Promise<EntryOutcome> {
  const bodies: AccountWriteBody[] = []
  for (const account of pending) {
    const body = collect(account)
    if (!body) return { invalid: account, created: [], saved: [], failed: [], failedPictures: 0 }
    bodies.push(body)
  }
  const outcome: EntryOutcome = { created: [], saved: [], failed: [], failedPictures: 0 }
  for (const [index, account] of pending.entries()) {
    let created: GameAccount
    try {
      created = await account.create(bodies[index]!)
    } catch {
      // The request layer showed the failure; the account stays open.
      outcome.failed.push(account)
      continue
    }
    outcome.created.push(created.id)
    outcome.saved.push(account)
    for (const picture of upload?.pictures(account) ?? []) {
      try {
        await upload!.send(created.id, picture)
      } catch {
        outcome.failedPictures += 1
      }
    }
  }
  return outcome
}

/** The warning after a save whose accounts were created with some pictures missing. */
export function failedPicturesText(outcome: EntryOutcome): string | undefined {
  if (outcome.failedPictures === 0) return undefined
  return `账号已保存，${outcome.failedPictures} 张图片上传失败，可在账号详情补传`
}

/** The warning after a save that left some pending accounts, when any were saved. */
export function partialFailureText(outcome: EntryOutcome): string | undefined {
  if (outcome.saved.length === 0 || outcome.failed.length === 0) return undefined
  return `已保存 ${outcome.saved.length} 个账号，${outcome.failed.length} 个保存失败，请修改后重试`
}

export const CONTINUOUS_KEY = 'account-entry-continuous'

/** "连续创建" is on unless the user turned it off. */
export function readContinuous(storage: Pick<Storage, 'getItem'> = localStorage): boolean {
  try {
    return storage.getItem(CONTINUOUS_KEY) !== 'false'
  } catch {
    return true
  }
}

export function writeContinuous(
  value: boolean,
  storage: Pick<Storage, 'setItem'> = localStorage,
): void {
  try {
    storage.setItem(CONTINUOUS_KEY, String(value))
  } catch {
    // Storage may be unavailable; the choice then lasts for this session only.
  }
}

/** The save shortcut: Ctrl+Enter, ⌘+Enter on macOS, never while an input method composes. */
export function isSaveShortcut(
  event: Pick<KeyboardEvent, 'key' | 'ctrlKey' | 'metaKey' | 'isComposing' | 'keyCode'>,
  mac: boolean,
): boolean {
  if (event.key !== 'Enter' || event.isComposing || event.keyCode === 229) return false
  return mac ? event.metaKey : event.ctrlKey
}

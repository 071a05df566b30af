import { copyText, notify } from '@/ui'
import { getGameAccount, revealPassword } from '@/inventory/api/gameAccounts'
import type { GameAccount } from './types'

/** A login hidden from this user: shown as text, never copied. */
export const HIDDEN_LOGIN = '***'

export function isCopyableLogin(login: string | null | undefined): login is string {
  return !!login && login !== HIDDEN_LOGIN
}

/**
 * Password copying for one list screen: a reveal is asked for once per account
 * version and its answer kept for the screen's life, so repeated copies reveal
 * nothing again while a new version does.
 */
export function usePasswordCopy(reveal: typeof revealPassword = revealPassword) {
  const revealed = new Map<string, Promise<string>>()

  function passwordOf(account: Pick<GameAccount, 'id' | 'version'>): Promise<string> {
    const key = `${account.id}:${account.version}`
    let pending = revealed.get(key)
    if (!pending) {
      pending = reveal(account.id).then((answer) => answer.password ?? '')
      revealed.set(key, pending)
      // A failed reveal is not remembered: the next copy asks again.
      pending.catch(() => revealed.delete(key))
    }
    return pending
  }

  async function copyPassword(account: Pick<GameAccount, 'id' | 'version'>): Promise<boolean> {
    let password: string
    try {
      password = await passwordOf(account)
    } catch {
      return false // the request layer has shown the error
    }
    try {
      await copyText(password)
    } catch {
      notify.error('复制失败')
      return false
    }
    notify.success('已复制密码')
    return true
  }

  return { copyPassword }
}

/** The product text of an account as it goes on the clipboard: title, an empty line, description. */
export function productText(
  account: Pick<GameAccount, 'productTitle' | 'productDescription'>,
): string {
  return `${account.productTitle ?? ''}\n\n${account.productDescription ?? ''}`
}

/** "复制商品详情": loads the account and copies its title and description. */
export async function copyProductText(accountId: string): Promise<boolean> {
  let account: GameAccount
  try {
    account = (await getGameAccount(accountId)).account
  } catch {
    return false
  }
  try {
    await copyText(productText(account))
  } catch {
    notify.error('复制失败')
    return false
  }
  notify.success('已复制标题和描述')
  return true
}

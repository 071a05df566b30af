import { describe, expect, it, vi } from 'vitest'
import type { AccountWriteBody, GameAccount } from '@/inventory/accounts/types'
import {
  failedPicturesText,
  isSaveShortcut,
  newPendingAccount,
  partialFailureText,
  readContinuous,
  savePendingAccounts,
  type CreateAccount,
} from './pendingAccounts'

const created = (id: string) => ({ id }) as GameAccount

describe('saving the pending accounts of the entry', () => {
  it('saves in turn, keeps the failed one with its key and reuses the key on retry', async () => {
    const calls: { login?: string; key: string }[] = []
    let refuse = true
    const create: CreateAccount = (body, key) => {
      calls.push({ login: body.loginAccount, key })
      if (body.loginAccount === 'b' && refuse) return Promise.reject(new Error('refused'))
      return Promise.resolve(created(`id-${body.loginAccount}`))
    }
    const accounts = ['a', 'b', 'c'].map((_, index) => newPendingAccount(index + 1, {}, create))
    const body = (account: { seq: number }): AccountWriteBody => ({
      loginAccount: 'abc'[account.seq - 1],
    })

    const first = await savePendingAccounts(accounts, body)
    expect(first.created).toEqual(['id-a', 'id-c'])
    expect(first.failed).toEqual([accounts[1]])
    expect(partialFailureText(first)).toBe('已保存 2 个账号，1 个保存失败，请修改后重试')
    // Every account sent its own key.
    expect(new Set(calls.map((call) => call.key)).size).toBe(3)

    refuse = false
    const keyOfFailed = calls[1]!.key
    const retry = await savePendingAccounts(first.failed, body)
    expect(retry.created).toEqual(['id-b'])
    expect(calls.at(-1)).toEqual({ login: 'b', key: keyOfFailed })
    expect(partialFailureText(retry)).toBeUndefined()
  })

  it('sends the chosen pictures after each creation; a failed picture is counted, not fatal', async () => {
    const create: CreateAccount = (body) =>
      body.loginAccount === 'b'
        ? Promise.reject(new Error('refused'))
        : Promise.resolve(created(`id-${body.loginAccount}`))
    const accounts = [1, 2, 3].map((seq) => newPendingAccount(seq, {}, create))
    const picture = (purpose: string) => ({ data: 'AA==', mimeType: 'image/png', purpose })
    const sent: string[] = []
    const outcome = await savePendingAccounts(
      accounts,
      (account) => ({ loginAccount: 'abc'[account.seq - 1] }),
      {
        pictures: (account) =>
          account.seq === 3 ? [] : [picture('cover'), picture('wallet'), picture('game')],
        send: (accountId, item) => {
          sent.push(`${accountId}:${item.purpose}`)
          return item.purpose === 'wallet' ? Promise.reject(new Error('lost')) : Promise.resolve()
        },
      },
    )
    // The account whose creation failed sends nothing; the failed picture does not stop the next.
    expect(sent).toEqual(['id-a:cover', 'id-a:wallet', 'id-a:game'])
    expect(outcome.created).toEqual(['id-a', 'id-c'])
    expect(failedPicturesText(outcome)).toBe('账号已保存，1 张图片上传失败，可在账号详情补传')
  })

  it('saves nothing while one of the forms is not filled in correctly', async () => {
    const create = vi.fn<CreateAccount>(() => Promise.resolve(created('x')))
    const accounts = [1, 2, 3].map((seq) => newPendingAccount(seq, {}, create))
    const outcome = await savePendingAccounts(accounts, (account) =>
      account.seq === 2 ? undefined : { loginAccount: 'x' },
    )
    expect(outcome.invalid).toBe(accounts[1])
    expect(outcome.created).toEqual([])
    expect(create).not.toHaveBeenCalled()
  })
})

describe('entry preferences and keys', () => {
  it.each([
    [null, true],
    ['true', true],
    ['false', false],
  ])('continuous entry stored as %s reads %s', (stored, expected) => {
    expect(readContinuous({ getItem: () => stored })).toBe(expected)
  })

  const press = (over: Partial<KeyboardEvent>) =>
    ({
      key: 'Enter',
      ctrlKey: false,
      metaKey: false,
      isComposing: false,
      keyCode: 13,
      ...over,
    }) as KeyboardEvent
  it.each([
    ['Ctrl+Enter elsewhere', press({ ctrlKey: true }), false, true],
    ['⌘+Enter on macOS', press({ metaKey: true }), true, true],
    ['Ctrl+Enter on macOS', press({ ctrlKey: true }), true, false],
    ['while composing', press({ ctrlKey: true, isComposing: true }), false, false],
    ['plain Enter', press({}), false, false],
  ])('%s', (_name, event, mac, expected) => {
    expect(isSaveShortcut(event, mac)).toBe(expected)
  })
})

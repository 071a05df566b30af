import { describe, expect, it, vi } from 'vitest'
import type { AccountWriteBody, GameAccount } from '@/inventory/accounts/types'
import {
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

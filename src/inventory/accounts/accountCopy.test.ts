import { beforeEach, describe, expect, it, vi } from 'vitest'
import { createIdempotentSave } from './idempotentSave'

const copied: string[] = []
vi.mock('@/ui', () => ({
  copyText: async (text: string) => void copied.push(text),
  notify: { success: vi.fn(), error: vi.fn() },
}))

const { usePasswordCopy, productText, isCopyableLogin } = await import('./accountCopy')

describe('password copy', () => {
  beforeEach(() => void copied.splice(0))

  it('reveals once per account version and again after a failure or a new version', async () => {
    const reveal = vi
      .fn()
      .mockRejectedValueOnce(new Error('offline'))
      .mockResolvedValue({ password: 'p@ss' })
    const { copyPassword } = usePasswordCopy(reveal)
    expect(await copyPassword({ id: 'a', version: 1 })).toBe(false)
    expect(await copyPassword({ id: 'a', version: 1 })).toBe(true)
    expect(await copyPassword({ id: 'a', version: 1 })).toBe(true)
    expect(reveal).toHaveBeenCalledTimes(2)
    await copyPassword({ id: 'a', version: 2 })
    expect(reveal).toHaveBeenCalledTimes(3)
    expect(copied).toEqual(['p@ss', 'p@ss', 'p@ss'])
  })

  it('builds the product text and never copies a hidden login', () => {
    expect(productText({ productTitle: '标题' })).toBe('标题\n\n')
    expect(isCopyableLogin('***')).toBe(false)
    expect(isCopyableLogin('')).toBe(false)
    expect(isCopyableLogin('player01')).toBe(true)
  })
})

describe('idempotent save', () => {
  it('keeps the key across a failed attempt, joins a double submit and renews after success', async () => {
    const keys: string[] = []
    let fail = true
    const save = createIdempotentSave(async (key) => {
      keys.push(key)
      if (fail) throw new Error('timeout')
      return key
    })
    await expect(save.run()).rejects.toThrow('timeout')
    fail = false
    const [first, second] = await Promise.all([save.run(), save.run()])
    expect(first).toBe(second)
    expect(keys).toEqual([keys[0], keys[0]])
    expect(save.key).not.toBe(keys[0])
  })
})

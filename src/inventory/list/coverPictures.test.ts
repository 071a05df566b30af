import { beforeEach, describe, expect, it, vi } from 'vitest'
import * as api from '@/inventory/api/screenshots'
import { coverAddress, forgetCovers } from './coverPictures'

describe('cover pictures of the inventory', () => {
  beforeEach(() => {
    forgetCovers()
    vi.restoreAllMocks()
  })

  it('reads a cover once, and again after a failed read', async () => {
    const fetch = vi
      .spyOn(api, 'fetchScreenshot')
      .mockRejectedValueOnce(new Error('lost'))
      .mockResolvedValue({ data: 'AAAA', mimeType: 'image/png' })
    await expect(coverAddress('a1', 's1')).rejects.toThrow('lost')
    expect(await coverAddress('a1', 's1')).toBe('data:image/png;base64,AAAA')
    expect(await coverAddress('a1', 's1')).toBe('data:image/png;base64,AAAA')
    expect(fetch).toHaveBeenCalledTimes(2)
    expect(fetch).toHaveBeenLastCalledWith('a1', 's1', { ignoreToast: true })
  })

  it('forgets the least recently shown covers beyond its bound', async () => {
    const fetch = vi
      .spyOn(api, 'fetchScreenshot')
      .mockResolvedValue({ data: 'AAAA', mimeType: 'image/jpeg' })
    await coverAddress('a', 'first')
    for (let index = 0; index < 299; index++) await coverAddress('a', `s${index}`)
    await coverAddress('a', 'first') // shown again: now the most recent
    await coverAddress('a', 'one-more') // pushes out s0, not "first"
    fetch.mockClear()
    await coverAddress('a', 'first')
    expect(fetch).not.toHaveBeenCalled()
    await coverAddress('a', 's0')
    expect(fetch).toHaveBeenCalledTimes(1)
  })
})

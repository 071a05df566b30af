import { describe, expect, it, vi } from 'vitest'
import {
  contactList,
  createPlatformProfileLoader,
  defaultPlatformProfile,
  normalizePlatformProfile,
} from './platformProfile'

const answer = {
  name: '星河号商',
  phone: '400-000',
  wechat: '',
  email: 'help@example.com',
  hours: '9:00-18:00',
  icp: '',
  registrationOpen: true,
}

describe('platform profile loader', () => {
  it('fetches once and keeps the promise; force fetches again', async () => {
    const fetchProfile = vi.fn().mockResolvedValue(answer)
    const loader = createPlatformProfileLoader(fetchProfile)
    expect(loader.loaded.value).toBe(false)
    expect(loader.profile.value.name).toBe('砺星号商工作台')

    const first = loader.load()
    expect(loader.load()).toBe(first)
    await first
    expect(loader.load()).toBe(first)
    expect(fetchProfile).toHaveBeenCalledTimes(1)
    expect(loader.loaded.value).toBe(true)
    expect(loader.profile.value).toEqual(answer)

    await loader.load(true)
    expect(fetchProfile).toHaveBeenCalledTimes(2)
  })

  it('keeps the default after a failure and fetches again on the next load', async () => {
    const fetchProfile = vi
      .fn()
      .mockRejectedValueOnce(new Error('offline'))
      .mockResolvedValueOnce({ ...answer, name: '' })
    const loader = createPlatformProfileLoader(fetchProfile)

    await expect(loader.load()).rejects.toThrow('offline')
    expect(loader.loaded.value).toBe(false)
    expect(loader.profile.value).toEqual(defaultPlatformProfile())

    await expect(loader.load()).resolves.toMatchObject({ name: '砺星号商工作台', phone: '400-000' })
    expect(fetchProfile).toHaveBeenCalledTimes(2)
    expect(loader.loaded.value).toBe(true)
  })

  it('lets apply win over an answer that arrives after it', async () => {
    let resolve!: (value: unknown) => void
    const loader = createPlatformProfileLoader(() => new Promise((r) => (resolve = r)))
    const pending = loader.load()
    loader.apply({ ...answer, name: '已保存的名称' })
    resolve(answer)
    await pending
    expect(loader.profile.value.name).toBe('已保存的名称')
    expect(loader.loaded.value).toBe(true)
  })

  it('reads mistyped members as their defaults', () => {
    expect(
      normalizePlatformProfile({
        name: '  ',
        phone: 1,
        registrationOpen: 'yes',
        icp: '京ICP备1号',
      }),
    ).toEqual({ ...defaultPlatformProfile(), icp: '京ICP备1号' })
  })

  it('derives the contacts in order, leaving out empty ones', () => {
    expect(contactList(normalizePlatformProfile(answer))).toEqual([
      { label: '电话', value: '400-000' },
      { label: '邮箱', value: 'help@example.com' },
      { label: '服务时间', value: '9:00-18:00' },
    ])
    expect(contactList(defaultPlatformProfile())).toEqual([])
  })
})

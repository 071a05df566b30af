import { describe, expect, it } from 'vitest'
import { createPageCache, WORKBENCH_PATH } from './pageCache'
import { readSidebarState, SIDEBAR_STATE_KEY, useSidebarState } from './sidebarState'
import { nextTick } from 'vue'

const screens = new Set(['/accounts', '/stores', WORKBENCH_PATH])
const business = (path: string) => screens.has(path)

function visited(...urls: string[]) {
  const cache = createPageCache()
  for (const url of urls) cache.visit(url.split('?')[0], url, business)
  return cache
}

describe('page cache', () => {
  it.each<[string, string[], Array<[string, string]>]>([
    [
      'keeps each business screen once, with its last url',
      ['/accounts?page=2', '/stores', '/accounts?page=3'],
      [
        ['/accounts', '/accounts?page=3'],
        ['/stores', '/stores'],
      ],
    ],
    ['never lists the workbench', ['/workbench', '/accounts'], [['/accounts', '/accounts']]],
    ['leaves out settings pages', ['/settings/profile', '/stores'], [['/stores', '/stores']]],
  ])('%s', (_, urls, expected) => {
    const cache = visited(...urls)
    expect(cache.state.pages.map((page) => [page.path, page.url])).toEqual(expected)
    expect(cache.state.activePath).toBe(urls.at(-1)!.split('?')[0])
  })

  it('drops pages whose screen left the menus and rebuilds the others', () => {
    const cache = visited('/accounts', '/stores')
    cache.menusChanged((path) => path !== '/stores')
    expect(cache.state.pages).toEqual([{ path: '/accounts', url: '/accounts', version: 1 }])
    expect(cache.state.workbenchVersion).toBe(1)
  })

  it('empties the list and rebuilds the workbench when the menus are cleared', () => {
    const cache = visited('/accounts', '/stores')
    cache.clear()
    expect(cache.state.pages).toEqual([])
    expect(cache.state.workbenchVersion).toBe(1)
  })

  it('refuses navigation to another full path while a save runs, except to sign-in', async () => {
    const cache = createPageCache()
    let finish!: () => void
    const save = cache.trackSave(() => new Promise<void>((resolve) => (finish = resolve)))
    const cases: Array<[string, string, string, boolean]> = [
      ['/accounts', '/stores', '/stores', false],
      ['/accounts', '/accounts?page=2', '/accounts', false],
      ['/accounts', '/accounts', '/accounts', true],
      ['/accounts', '/login?redirect=%2F', '/login', true],
    ]
    for (const [from, to, toPath, allowed] of cases) {
      expect([to, cache.navigationAllowed(from, to, toPath)]).toEqual([to, allowed])
    }
    finish()
    await save
    expect(cache.navigationAllowed('/accounts', '/stores', '/stores')).toBe(true)
  })

  it('ends the hold when a save fails', async () => {
    const cache = createPageCache()
    await expect(cache.trackSave(() => Promise.reject(new Error('x')))).rejects.toThrow('x')
    expect(cache.state.pending).toBe(0)
  })
})

describe('sidebar state', () => {
  it.each<[string, string | null, { leading: boolean; trailing: boolean }]>([
    ['nothing saved', null, { leading: false, trailing: false }],
    ['broken text', '{oops', { leading: false, trailing: false }],
    ['wrong types', '{"leading":"yes","trailing":1}', { leading: false, trailing: false }],
    ['a saved state', '{"leading":true,"trailing":true}', { leading: true, trailing: true }],
  ])('reads %s', (_, saved, expected) => {
    localStorage.clear()
    if (saved !== null) localStorage.setItem(SIDEBAR_STATE_KEY, saved)
    expect(readSidebarState()).toEqual(expected)
  })

  it('writes every change back, keeping the other side', async () => {
    localStorage.setItem(SIDEBAR_STATE_KEY, '{"leading":false,"trailing":true}')
    const state = useSidebarState()
    state.leading = true
    await nextTick()
    expect(JSON.parse(localStorage.getItem(SIDEBAR_STATE_KEY)!)).toEqual({
      leading: true,
      trailing: true,
    })
  })
})

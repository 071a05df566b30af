import { createPinia, setActivePinia } from 'pinia'
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { effectScope, nextTick, ref } from 'vue'
import { emptyIdentity, useIdentityStore, type Identity } from '@/client/session'
import * as api from '@/inventory/api/attributeForms'
import type { AttributeFormSet } from './types'
import { useAttributeForm } from './useAttributeForm'

const setOf = (label: string): AttributeFormSet => ({
  groups: [{ id: label, name: label, sortOrder: 0, enabled: true }],
  definitions: [],
  options: [],
})

function deferred<T>() {
  let resolve!: (value: T) => void
  const promise = new Promise<T>((done) => (resolve = done))
  return { promise, resolve }
}

function signIn(permissions: string[]): void {
  const identity: Identity = { ...emptyIdentity(), permissions }
  useIdentityStore().setIdentity(identity)
}

describe('useAttributeForm', () => {
  beforeEach(() => setActivePinia(createPinia()))
  afterEach(() => vi.restoreAllMocks())

  it('ignores a slow answer for an earlier game', async () => {
    signIn(['account.create'])
    const answers = { g1: deferred<AttributeFormSet>(), g2: deferred<AttributeFormSet>() }
    const fetch = vi
      .spyOn(api, 'fetchAttributeForm')
      .mockImplementation((id) => answers[id as 'g1' | 'g2'].promise)
    const game = ref('g1')
    const scope = effectScope()
    const loader = scope.run(() => useAttributeForm(game))!
    expect(loader.loading.value).toBe(true)

    game.value = 'g2'
    await nextTick()
    answers.g2.resolve(setOf('second'))
    await vi.waitFor(() => expect(loader.data.value?.groups[0]!.name).toBe('second'))
    answers.g1.resolve(setOf('first'))
    await Promise.resolve()
    await nextTick()
    expect(loader.data.value?.groups[0]!.name).toBe('second')
    expect(loader.loading.value).toBe(false)
    expect(fetch.mock.calls.map((call) => call[0])).toEqual(['g1', 'g2'])

    // Going away drops a late answer too.
    const late = deferred<AttributeFormSet>()
    fetch.mockImplementation(() => late.promise)
    void loader.load()
    scope.stop()
    late.resolve(setOf('late'))
    await Promise.resolve()
    expect(loader.data.value?.groups[0]!.name).toBe('second')
  })

  it('clears at once on a switch and reads nothing without a game, condition or permission', async () => {
    signIn(['account.sell'])
    const fetch = vi.spyOn(api, 'fetchAttributeForm').mockResolvedValue(setOf('x'))
    const game = ref<string | null>('g1')
    const enabled = ref(true)
    const scope = effectScope()
    const loader = scope.run(() => useAttributeForm(game, enabled))!
    await vi.waitFor(() => expect(loader.loading.value).toBe(false))
    expect(fetch).not.toHaveBeenCalled()
    expect(loader.data.value).toBeNull()

    signIn(['attributes.view'])
    await loader.load()
    expect(loader.data.value).not.toBeNull()
    game.value = null
    await nextTick()
    expect(loader.data.value).toBeNull()
    game.value = 'g2'
    enabled.value = false
    await nextTick()
    expect(fetch).toHaveBeenCalledTimes(1)
    scope.stop()
  })

  it('draws a design read before at once and keeps it while the fresh one is the same', async () => {
    signIn(['account.create'])
    const fresh = deferred<AttributeFormSet>()
    const fetch = vi.spyOn(api, 'fetchAttributeForm').mockResolvedValueOnce(setOf('v1'))
    const first = effectScope()
    const before = first.run(() => useAttributeForm('g1'))!
    await vi.waitFor(() => expect(before.data.value?.groups[0]!.name).toBe('v1'))
    const shown = before.data.value
    first.stop()

    fetch.mockImplementation(() => fresh.promise)
    const scope = effectScope()
    const loader = scope.run(() => useAttributeForm('g1'))!
    expect(loader.data.value).toBe(shown)
    expect(loader.loading.value).toBe(false)
    fresh.resolve(setOf('v1'))
    await vi.waitFor(() => expect(fetch).toHaveBeenCalledTimes(2))
    await Promise.resolve()
    expect(loader.data.value).toBe(shown)

    // A changed design replaces the one shown.
    fetch.mockResolvedValueOnce(setOf('v2'))
    await loader.load()
    expect(loader.data.value?.groups[0]!.name).toBe('v2')
    scope.stop()
  })
})

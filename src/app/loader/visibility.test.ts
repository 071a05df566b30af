import { describe, expect, it } from 'vitest'
import { effectScope, nextTick, reactive } from 'vue'
import type { BootstrapPhase } from '@/client/session'
import { isPublicRoute, loaderShown, screenShown, type LoaderInputs } from './visibility'
import { useStepLoader } from './useStepLoader'

describe('public routes', () => {
  it.each([
    ['/login', {}, true],
    ['/register', {}, true],
    ['/select-workspace', {}, true],
    ['/change-initial-credentials', {}, true],
    ['/no-access', {}, true],
    ['/m/upload/t0k3n', {}, true],
    ['/anything', { public: true }, true],
    ['/accounts', {}, false],
    ['/', {}, false],
    ['/login/', {}, false],
  ])('%s %o → %s', (path, meta, expected) => {
    expect(isPublicRoute({ path, meta })).toBe(expected)
  })
})

const base: LoaderInputs = {
  phase: 'idle',
  routePublic: false,
  menuLoading: false,
  shown: false,
  completed: false,
}

describe('step loader visibility', () => {
  it.each<[string, Partial<LoaderInputs>, boolean]>([
    ['hidden on error', { phase: 'error', shown: true }, false],
    [
      'hidden on error even while menus load',
      { phase: 'error', menuLoading: true, shown: true },
      false,
    ],
    [
      'hidden on a public route without menu loading',
      { routePublic: true, phase: 'loading' },
      false,
    ],
    [
      'hidden on a public route even mid-steps',
      { routePublic: true, phase: 'ready', shown: true },
      false,
    ],
    [
      'shown on a public route while menus load (after sign-in)',
      { routePublic: true, phase: 'loading', menuLoading: true },
      true,
    ],
    ['shown while blocked before the bootstrap starts', { phase: 'idle' }, true],
    ['shown while the identity loads', { phase: 'loading' }, true],
    ['shown while only the identity is ready', { phase: 'identity-ready' }, true],
    ['stays until its steps have run', { phase: 'ready', shown: true }, true],
    ['leaves once completed and ready', { phase: 'ready', shown: true, completed: true }, false],
    [
      'stays completed while menus load again',
      { phase: 'ready', shown: true, completed: true, menuLoading: true },
      true,
    ],
    ['not brought back on a ready route change', { phase: 'ready' }, false],
  ])('%s', (_, inputs, expected) => {
    expect(loaderShown({ ...base, ...inputs })).toBe(expected)
  })

  it.each([
    [false, false, false, true],
    [true, false, false, false],
    [false, true, false, false],
    [false, true, true, true],
  ])('screen shown (blocked %s, loader %s, public %s) → %s', (blocked, loader, pub, expected) => {
    expect(screenShown(blocked, loader, pub)).toBe(expected)
  })

  it('clears the completion mark when shown anew', async () => {
    const source = reactive({
      phase: 'loading' as BootstrapPhase,
      routePublic: false,
      menuLoading: true,
    })
    const scope = effectScope()
    const loader = scope.run(() => useStepLoader(() => ({ ...source })))!
    expect(loader.shown.value).toBe(true)

    Object.assign(source, { phase: 'ready', menuLoading: false })
    await nextTick()
    expect(loader.shown.value).toBe(true)
    loader.markCompleted()
    await nextTick()
    expect(loader.shown.value).toBe(false)

    // A later run on the same route shows it again and waits for its steps anew.
    Object.assign(source, { phase: 'loading', menuLoading: true })
    await nextTick()
    Object.assign(source, { phase: 'ready', menuLoading: false })
    await nextTick()
    expect(loader.shown.value).toBe(true)
    scope.stop()
  })
})

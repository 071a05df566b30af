import { defineStore } from 'pinia'
import { ref, shallowRef } from 'vue'
import type { Identity } from './identity'
import { bootstrapWiring } from './wiring'

export type BootstrapPhase = 'idle' | 'loading' | 'identity-ready' | 'ready' | 'error'

export interface InitializeOptions {
  /** Start over even when the session is already established. */
  force?: boolean
  /** False establishes the identity only (default true). */
  loadMenus?: boolean
  /** Use this identity instead of reading it from the service. */
  identity?: Identity
}

interface PendingRun {
  promise: Promise<Identity>
  withMenus: boolean
}

/** Establishes the session: the identity, then the menus and business routes. */
export const useSessionBootstrap = defineStore('session-bootstrap', () => {
  const phase = ref<BootstrapPhase>('idle')
  const identity = shallowRef<Identity | null>(null)
  const error = shallowRef<unknown>(null)
  const progress = ref(0)
  const menuLoading = ref(false)

  // Every run, reset and invalidation takes a new generation; a run whose
  // generation is no longer current never writes its result.
  let generation = 0
  let pending: PendingRun | null = null

  function markProgress(step: number): void {
    if (step > progress.value) progress.value = Math.min(step, 4)
  }

  function track(promise: Promise<Identity>, withMenus: boolean): Promise<Identity> {
    const entry: PendingRun = { promise, withMenus }
    pending = entry
    const settle = () => {
      if (pending === entry) pending = null
    }
    promise.then(settle, settle)
    return promise
  }

  function newerResult(own: PendingRun | null, fallback: Identity): Promise<Identity> | Identity {
    if (pending && pending !== own) return pending.promise
    return identity.value ?? fallback
  }

  function startRun(withMenus: boolean, force: boolean, given?: Identity): Promise<Identity> {
    const wiring = bootstrapWiring()
    if (force) {
      generation++
      wiring.clearMenus()
      pending = null
    }
    const run = ++generation
    const established = phase.value === 'identity-ready' || phase.value === 'ready'
    const reused = !force && established ? identity.value : null

    phase.value = 'loading'
    error.value = null
    progress.value = 0
    if (withMenus) menuLoading.value = true

    const holder: { entry: PendingRun | null } = { entry: null }
    const stale = () => run !== generation
    const promise = (async (): Promise<Identity> => {
      try {
        const next = given ?? reused ?? (await wiring.readIdentity())
        if (stale()) return newerResult(holder.entry, next)
        markProgress(1)
        wiring.storeIdentity(next)
        identity.value = next
        markProgress(2)
        if (withMenus) {
          await wiring.registerMenus(next, (step) => {
            if (!stale()) markProgress(step)
          })
          if (stale()) return newerResult(holder.entry, next)
        }
        phase.value = withMenus ? 'ready' : 'identity-ready'
        menuLoading.value = false
        return next
      } catch (failure) {
        if (stale()) {
          if (pending && pending !== holder.entry) return pending.promise
          if (identity.value) return identity.value
          throw failure
        }
        phase.value = 'error'
        error.value = failure
        menuLoading.value = false
        throw failure
      }
    })()
    const tracked = track(promise, withMenus)
    holder.entry = pending
    return tracked
  }

  function initialize(options: InitializeOptions = {}): Promise<Identity> {
    const withMenus = options.loadMenus !== false
    if (!options.force) {
      if (pending) {
        if (!withMenus || pending.withMenus) return pending.promise
        // The pending run establishes the identity only: go on with the menus after it.
        const chained = pending.promise.then((next) => startRun(true, false, next))
        return track(chained, true)
      }
      const established = phase.value === 'identity-ready' || phase.value === 'ready'
      if (established && identity.value && (!withMenus || bootstrapWiring().menusRegistered())) {
        return Promise.resolve(identity.value)
      }
    }
    return startRun(withMenus, options.force === true, options.identity)
  }

  function reset(): void {
    generation++
    pending = null
    phase.value = 'idle'
    identity.value = null
    error.value = null
    progress.value = 0
    menuLoading.value = false
    bootstrapWiring().clearMenus()
  }

  function invalidate(): void {
    generation++
    pending = null
    menuLoading.value = false
    if (phase.value === 'identity-ready' || phase.value === 'ready') phase.value = 'idle'
  }

  return {
    phase,
    identity,
    error,
    progress,
    menuLoading,
    initialize,
    reset,
    invalidate,
    markProgress,
  }
})

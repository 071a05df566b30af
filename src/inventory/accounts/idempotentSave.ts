import { newIdempotencyKey } from '@/client/http'

/**
 * One logical save (creating an account, or one editing period of it) with its
 * idempotency key. A failed attempt keeps the key, so the retry is recognised by
 * the service and never creates a second account or applies a change twice; a
 * successful one starts a new key for the next save.
 */
export function createIdempotentSave<T>(perform: (key: string) => Promise<T>) {
  let key = newIdempotencyKey()
  let running: Promise<T> | null = null

  async function run(): Promise<T> {
    // A second submit while one is under way joins it instead of sending again.
    if (running) return running
    running = perform(key)
    try {
      const answer = await running
      key = newIdempotencyKey()
      return answer
    } finally {
      running = null
    }
  }

  return {
    run,
    /** The key the next attempt will send. */
    get key() {
      return key
    },
    /** Forget the pending key, for example when the user starts over. */
    reset() {
      key = newIdempotencyKey()
    },
  }
}

/** The app-wide event raised once for every account the entry saved. */
export const ACCOUNT_CREATED_EVENT = 'account-created'

export function raiseAccountCreated(id: string): void {
  window.dispatchEvent(new CustomEvent(ACCOUNT_CREATED_EVENT, { detail: { id } }))
}

/** Listens to new accounts; the answer stops listening. */
export function onAccountCreated(listener: (id: string) => void): () => void {
  const handle = (event: Event) => listener((event as CustomEvent<{ id: string }>).detail.id)
  window.addEventListener(ACCOUNT_CREATED_EVENT, handle)
  return () => window.removeEventListener(ACCOUNT_CREATED_EVENT, handle)
}

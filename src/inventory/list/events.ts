/** Raised on `window` when the global account entry saved a new account. */
export const ACCOUNT_CREATED_EVENT = 'account-created'

import { notify } from '@/ui/toast'
import { ApiError } from './ApiError'
import { errorDisplayText } from './displayText'
import type { RequestOptions } from './types'

/** The same failure shown again within this time is not repeated. */
export const TOAST_DEDUPE_MS = 2500

export type ShowErrorText = (text: string, toastId?: string) => void

export function errorToastKey(error: ApiError): string {
  return `api:${error.status}:${error.code}:${error.message}`
}

/**
 * Error toasts without repetition: an error object is shown at most once, and
 * an equal failure (status, code and message) at most once per 2.5 s.
 */
export function createErrorToaster(
  show: ShowErrorText = (text, id) => notify.error(text, id === undefined ? undefined : { id }),
  now: () => number = () => Date.now(),
) {
  // Held weakly so that handled errors are not kept alive by the toaster.
  const handled = new WeakSet<ApiError>()
  const shownAt = new Map<string, number>()

  return function showErrorToast(error: unknown): void {
    if (!(error instanceof ApiError)) {
      show(errorDisplayText(error))
      return
    }
    if (handled.has(error)) return
    handled.add(error)

    const time = now()
    for (const [key, at] of shownAt) {
      if (time - at >= TOAST_DEDUPE_MS) shownAt.delete(key)
    }
    const key = errorToastKey(error)
    if (shownAt.has(key)) return
    shownAt.set(key, time)
    show(errorDisplayText(error), key)
  }
}

/** Shows the standard error toast for a failure that a screen caught itself. */
export const showErrorToast = createErrorToaster()

/**
 * Gives a failure to the caller's `onResponseFailure` and tells whether its toast
 * is suppressed (by that handler returning true, or by `ignoreToast`).
 */
export function callerHandlesFailure(
  error: ApiError,
  options: Pick<RequestOptions, 'ignoreToast' | 'onResponseFailure'>,
): boolean {
  let handled = options.ignoreToast === true
  try {
    if (options.onResponseFailure?.(error) === true) handled = true
  } catch {
    // A faulty failure handler must not hide the original failure.
  }
  return handled
}

/** The toast rule of the request layer, for a failure found after a call answered. */
export function reportCallFailure(
  error: ApiError,
  options: Pick<RequestOptions, 'ignoreToast' | 'onResponseFailure'>,
): void {
  if (!callerHandlesFailure(error, options)) showErrorToast(error)
}

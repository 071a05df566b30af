export {
  ApiError,
  apiErrorFromAnswer,
  cancelledError,
  connectionError,
  isApiError,
  isCancelled,
  toApiError,
  CANCELLED,
  CONNECTION_ERROR,
  CONNECTION_ERROR_MESSAGE,
  DEFAULT_ERROR_MESSAGE,
  HTTP_ERROR,
} from './ApiError'
export { AUTH_EXPIRED_EVENT, setSignedOut } from './authExpiry'
export { API_BASE, DEFAULT_TIMEOUT_MS, createHttpClient, http } from './client'
export type { HttpClient, HttpClientConfig } from './client'
export { errorDisplayText, GENERIC_ERROR_TEXT } from './displayText'
export { reportCallFailure, showErrorToast } from './errorToast'
export { idempotencyOptions, newIdempotencyKey, IDEMPOTENCY_HEADER } from './idempotency'
export { encodeQuery } from './query'
export type { QueryParams, QueryObject, QueryValue } from './query'
export { EncodedBody, encodedBody } from './types'
export type { DownloadResult, HttpMethod, RequestOptions, SendOptions, UploadFields } from './types'

export const HTTP_ERROR = 'HTTP_ERROR'
export const CONNECTION_ERROR = 'CONNECTION_ERROR'
export const CANCELLED = 'CANCELLED'
export const DEFAULT_ERROR_MESSAGE = '请求失败'
export const CONNECTION_ERROR_MESSAGE = '无法确认服务响应，请检查 API 服务与网络后重试'

/** The only error that leaves the request layer. */
export class ApiError extends Error {
  override readonly name = 'ApiError'
  /** HTTP status of the answer; 0 when no usable answer arrived. */
  readonly status: number
  readonly code: string
  readonly requestId: string

  constructor(status: number, code: string, message: string, requestId = '') {
    super(message)
    this.status = status
    this.code = code
    this.requestId = requestId
  }
}

export function isApiError(value: unknown): value is ApiError {
  return value instanceof ApiError
}

/** No answer, a time-out, a cancelled request or an answer that is not usable. */
export function connectionError(): ApiError {
  return new ApiError(0, CONNECTION_ERROR, CONNECTION_ERROR_MESSAGE)
}

/** A call its caller cancelled through its `signal`. */
export function cancelledError(): ApiError {
  return new ApiError(0, CANCELLED, '已取消')
}

export function isCancelled(value: unknown): boolean {
  return value instanceof ApiError && value.code === CANCELLED
}

function textMember(body: unknown, name: string): string | undefined {
  if (typeof body !== 'object' || body === null || Array.isArray(body)) return undefined
  const value = (body as Record<string, unknown>)[name]
  return typeof value === 'string' && value !== '' ? value : undefined
}

/**
 * Builds the error of a non-2xx answer from its decoded body. Members of the error
 * body that are not (non-empty) texts count as absent.
 */
export function apiErrorFromAnswer(status: number, body: unknown): ApiError {
  return new ApiError(
    status,
    textMember(body, 'code') ?? HTTP_ERROR,
    textMember(body, 'message') ?? DEFAULT_ERROR_MESSAGE,
    textMember(body, 'requestId') ?? '',
  )
}

/** Any failure that is not already an ApiError carries no usable answer. */
export function toApiError(error: unknown): ApiError {
  return error instanceof ApiError ? error : connectionError()
}

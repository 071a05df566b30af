import { valueText } from '@/ui/valueText'
import {
  apiErrorFromAnswer,
  cancelledError,
  connectionError,
  isCancelled,
  toApiError,
  type ApiError,
} from './ApiError'
import { dispatchAuthExpired, isLeftOverFromSignOut, shouldRaiseAuthExpired } from './authExpiry'
import { callerHandlesFailure, showErrorToast as defaultShowErrorToast } from './errorToast'
import { encodeQuery } from './query'
import {
  EncodedBody,
  type DownloadResult,
  type RequestOptions,
  type SendOptions,
  type UploadFields,
} from './types'
import { isSameOrigin, readXsrfToken, XSRF_HEADER } from './xsrf'

export const API_BASE = '/api/v1'
export const DEFAULT_TIMEOUT_MS = 15_000

export interface HttpClientConfig {
  baseUrl?: string
  timeout?: number
  showErrorToast?: (error: ApiError) => void
}

export interface HttpClient {
  send<T = unknown>(options: SendOptions): Promise<T>
  get<T = unknown>(path: string, options?: RequestOptions): Promise<T>
  post<T = unknown>(path: string, body?: unknown, options?: RequestOptions): Promise<T>
  put<T = unknown>(path: string, body?: unknown, options?: RequestOptions): Promise<T>
  patch<T = unknown>(path: string, body?: unknown, options?: RequestOptions): Promise<T>
  delete<T = unknown>(path: string, options?: RequestOptions): Promise<T>
  upload<T = unknown>(path: string, fields: UploadFields, options?: RequestOptions): Promise<T>
  download(path: string, options?: RequestOptions): Promise<DownloadResult>
}

function requestUrl(baseUrl: string, options: SendOptions): string {
  const query = encodeQuery(options.params)
  const url = `${baseUrl}${options.path}`
  if (!query) return url
  return `${url}${url.includes('?') ? '&' : '?'}${query}`
}

function requestBody(body: unknown, headers: Headers): BodyInit | undefined {
  if (body === undefined) return undefined
  if (body instanceof EncodedBody) {
    headers.set('Content-Type', body.contentType)
    return body.content as BodyInit
  }
  // The browser writes the multipart content type with its boundary.
  if (body instanceof FormData) return body
  headers.set('Content-Type', 'application/json')
  return JSON.stringify(body)
}

function buildHeaders(url: string): Headers {
  const headers = new Headers({ Accept: 'application/json' })
  const token = readXsrfToken()
  if (token && isSameOrigin(url)) headers.set(XSRF_HEADER, token)
  return headers
}

function parseJson(text: string): { ok: true; value: unknown } | { ok: false } {
  if (text.trim() === '') return { ok: false }
  try {
    return { ok: true, value: JSON.parse(text) }
  } catch {
    return { ok: false }
  }
}

async function readAnswer(response: Response, options: SendOptions): Promise<unknown> {
  if (response.status === 204) return undefined
  if (options.responseType === 'blob') {
    const blob = await response.blob()
    return {
      blob,
      contentType: response.headers.get('Content-Type') ?? blob.type,
    }
  }
  const text = await response.text()
  const decoded = parseJson(text)
  if (options.responseReturn === 'body') {
    if (decoded.ok) return decoded.value
    return text === '' ? undefined : text
  }
  // Only a JSON object or array counts as an answer; an HTML page or an empty
  // 200 means something other than the service answered.
  if (decoded.ok && typeof decoded.value === 'object' && decoded.value !== null) {
    return decoded.value
  }
  throw connectionError()
}

async function readErrorBody(response: Response): Promise<unknown> {
  try {
    const decoded = parseJson(await response.text())
    return decoded.ok ? decoded.value : undefined
  } catch {
    return undefined
  }
}

function uploadForm(fields: UploadFields): FormData {
  const form = new FormData()
  const append = (name: string, value: unknown) => {
    if (value === null || value === undefined) return
    if (value instanceof Blob) form.append(name, value)
    else if (typeof value === 'object') form.append(name, JSON.stringify(value))
    else form.append(name, valueText(value))
  }
  for (const [name, value] of Object.entries(fields)) {
    if (Array.isArray(value)) value.forEach((element) => append(name, element))
    else append(name, value)
  }
  return form
}

/** The request layer: every call of the interface to the service goes through it. */
export function createHttpClient(config: HttpClientConfig = {}): HttpClient {
  const baseUrl = config.baseUrl ?? API_BASE
  const defaultTimeout = config.timeout ?? DEFAULT_TIMEOUT_MS
  const showErrorToast = config.showErrorToast ?? defaultShowErrorToast

  async function perform(options: SendOptions): Promise<unknown> {
    const url = requestUrl(baseUrl, options)
    const headers = buildHeaders(url)
    const body = requestBody(options.body, headers)
    for (const [name, value] of Object.entries(options.headers ?? {})) headers.set(name, value)

    const outside = options.signal
    if (outside?.aborted) throw cancelledError()
    const controller = new AbortController()
    const timer = setTimeout(() => controller.abort(), options.timeout ?? defaultTimeout)
    const cancel = () => controller.abort()
    outside?.addEventListener('abort', cancel)
    try {
      const response = await fetch(url, {
        method: options.method,
        headers,
        body,
        credentials: 'include',
        signal: controller.signal,
      })
      if (!response.ok) throw apiErrorFromAnswer(response.status, await readErrorBody(response))
      return await readAnswer(response, options)
    } catch (failure) {
      throw outside?.aborted ? cancelledError() : failure
    } finally {
      clearTimeout(timer)
      outside?.removeEventListener('abort', cancel)
    }
  }

  function reportFailure(failure: unknown, options: SendOptions): ApiError {
    const error = toApiError(failure)
    if (isCancelled(error)) return error
    const ignoreToast = callerHandlesFailure(error, options) || isLeftOverFromSignOut(error.status)
    if (shouldRaiseAuthExpired(error.status, options.path, options.suppressAuthExpired)) {
      dispatchAuthExpired()
    }
    if (!ignoreToast) showErrorToast(error)
    return error
  }

  async function send<T>(options: SendOptions): Promise<T> {
    try {
      return (await perform(options)) as T
    } catch (failure) {
      throw reportFailure(failure, options)
    }
  }

  return {
    send,
    get: (path, options) => send({ ...options, method: 'GET', path }),
    post: (path, body, options) => send({ ...options, method: 'POST', path, body }),
    put: (path, body, options) => send({ ...options, method: 'PUT', path, body }),
    patch: (path, body, options) => send({ ...options, method: 'PATCH', path, body }),
    delete: (path, options) => send({ ...options, method: 'DELETE', path }),
    upload: (path, fields, options) =>
      send({ ...options, method: 'POST', path, body: uploadForm(fields) }),
    download: (path, options) =>
      send<DownloadResult>({ ...options, method: 'GET', path, responseType: 'blob' }),
  }
}

/** The one client instance of the interface. */
export const http = createHttpClient()

import type { ApiError } from './ApiError'
import type { QueryParams } from './query'

export type HttpMethod = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE'

/** Options every call accepts besides its method, path and body. */
export interface RequestOptions {
  /** Query parameters, encoded as the service expects. */
  params?: QueryParams
  headers?: Record<string, string>
  /** Time-out in milliseconds (15 s unless given). */
  timeout?: number
  /**
   * Cancels the call from outside. A call cancelled this way fails with a `CANCELLED`
   * error and shows no toast: whoever cancelled it knows.
   */
  signal?: AbortSignal
  /** Show no error toast for this call. */
  ignoreToast?: boolean
  /** Raise no `auth-expired` event when this call answers 401. */
  suppressAuthExpired?: boolean
  /** Sees every failure first; returning true suppresses the error toast. */
  onResponseFailure?: (error: ApiError) => boolean | void
  /** `body` hands back the decoded answer without checking its shape. */
  responseReturn?: 'body'
  /** `blob` takes the answer as binary. */
  responseType?: 'json' | 'blob'
}

export interface SendOptions extends RequestOptions {
  method: HttpMethod
  path: string
  body?: unknown
}

/** A binary answer: its bytes and their content type. */
export interface DownloadResult {
  blob: Blob
  contentType: string
}

/** Fields of a multipart upload, sent in their order (files as files). */
export type UploadFields = Record<string, unknown>

/**
 * A body that is already encoded, sent as it is with its own content type
 * (for example a sealed `application/jose` body).
 */
export class EncodedBody {
  constructor(
    readonly content: string | Blob | ArrayBuffer | Uint8Array,
    readonly contentType: string,
  ) {}
}

export function encodedBody(
  content: string | Blob | ArrayBuffer | Uint8Array,
  contentType: string,
): EncodedBody {
  return new EncodedBody(content, contentType)
}

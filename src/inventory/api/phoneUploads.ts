import { http, type RequestOptions } from '@/client/http'

const BASE = '/phone-uploads'
const PUBLIC_BASE = '/public/phone-uploads'

/** A picture sent from the phone: base64 content without the data-address prefix. */
export interface PhonePicture {
  data: string
  mimeType: string
  purpose: string
}

/** A started phone upload; `lanHosts` are host names without scheme or port. */
export interface PhoneUploadStart {
  id: string
  token: string
  lanHosts: string[]
}

/** `received` counts every picture so far; `items` are the ones not handed over yet. */
export interface PhoneUploadPoll {
  received: number
  items: PhonePicture[]
}

/** What the phone page knows of its upload. */
export interface PublicPhoneUpload {
  label: string
  purpose: string
}

const uploadPath = (id: string) => `${BASE}/${encodeURIComponent(id)}`
const publicPath = (token: string) => `${PUBLIC_BASE}/${encodeURIComponent(token)}`

// The phone page has no session: its failures are its own to show, and a 401 must not
// send the phone to the sign-in screen.
const publicOptions = { ignoreToast: true, suppressAuthExpired: true } as const
// A full-size picture over a phone's connection takes longer than an ordinary call.
const PICTURE_SEND_TIMEOUT_MS = 120_000

export function startPhoneUpload(
  body: { label: string; purpose: string },
  options: RequestOptions = {},
): Promise<PhoneUploadStart> {
  return http.post<PhoneUploadStart>(BASE, body, options)
}

export function pollPhoneUpload(
  id: string,
  options: RequestOptions = {},
): Promise<PhoneUploadPoll> {
  return http.get<PhoneUploadPoll>(uploadPath(id), { ignoreToast: true, ...options })
}

export function endPhoneUpload(id: string, options: RequestOptions = {}): Promise<void> {
  return http.delete<void>(uploadPath(id), { ignoreToast: true, ...options })
}

export function getPublicPhoneUpload(
  token: string,
  options: RequestOptions = {},
): Promise<PublicPhoneUpload> {
  return http.get<PublicPhoneUpload>(publicPath(token), { ...publicOptions, ...options })
}

export function sendPhonePicture(
  token: string,
  picture: PhonePicture,
  options: RequestOptions = {},
): Promise<void> {
  return http.post<void>(publicPath(token), picture, {
    ...publicOptions,
    timeout: PICTURE_SEND_TIMEOUT_MS,
    ...options,
  })
}

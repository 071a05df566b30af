import { http, type RequestOptions } from '@/client/http'

export type RecentNavigationSettings = {
  limit: number
}

export type RenovateSettings = {
  delaySeconds: number
  batchGapMinutes: number
  accountGapSeconds: number
}

export type IntervalSettings = {
  intervalMinutes: number
}

export type CallbackSettings = {
  url: string
  /** Empty for viewers who may not change settings, and while none exists. */
  secret: string
}

export type CallbackChange = {
  url: string
  regenerateSecret: boolean
}

const RECENT = '/saas/recent-navigation-settings'
const RENOVATE = '/saas/renovate-settings'
const SESSION_CHECK = '/saas/session-check-settings'
const SYNC = '/saas/sync-settings'
const CALLBACK = '/saas/cs-callback'

export function fetchRecentNavigationSettings(
  options: RequestOptions = {},
): Promise<RecentNavigationSettings> {
  return http.get<RecentNavigationSettings>(RECENT, options)
}

export function saveRecentNavigationSettings(
  setting: RecentNavigationSettings,
  options: RequestOptions = {},
): Promise<RecentNavigationSettings> {
  return http.put<RecentNavigationSettings>(RECENT, setting, options)
}

export function fetchRenovateSettings(options: RequestOptions = {}): Promise<RenovateSettings> {
  return http.get<RenovateSettings>(RENOVATE, options)
}

export function saveRenovateSettings(
  setting: RenovateSettings,
  options: RequestOptions = {},
): Promise<RenovateSettings> {
  return http.put<RenovateSettings>(RENOVATE, setting, options)
}

export function fetchSessionCheckSettings(options: RequestOptions = {}): Promise<IntervalSettings> {
  return http.get<IntervalSettings>(SESSION_CHECK, options)
}

export function saveSessionCheckSettings(
  setting: IntervalSettings,
  options: RequestOptions = {},
): Promise<IntervalSettings> {
  return http.put<IntervalSettings>(SESSION_CHECK, setting, options)
}

export function fetchSyncSettings(options: RequestOptions = {}): Promise<IntervalSettings> {
  return http.get<IntervalSettings>(SYNC, options)
}

export function saveSyncSettings(
  setting: IntervalSettings,
  options: RequestOptions = {},
): Promise<IntervalSettings> {
  return http.put<IntervalSettings>(SYNC, setting, options)
}

export function fetchCallbackSettings(options: RequestOptions = {}): Promise<CallbackSettings> {
  return http.get<CallbackSettings>(CALLBACK, options)
}

export function saveCallbackSettings(
  change: CallbackChange,
  options: RequestOptions = {},
): Promise<CallbackSettings> {
  return http.put<CallbackSettings>(CALLBACK, change, options)
}

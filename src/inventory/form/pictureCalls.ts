import { http, type RequestOptions } from '@/client/http'
import type { PreparedPicture } from './picture'

const screenshotsPath = (accountId: string) =>
  `/game-accounts/${encodeURIComponent(accountId)}/screenshots`

/** The content of one picture of an account. */
export function fetchScreenshot(
  accountId: string,
  screenshotId: string,
  options: RequestOptions = {},
): Promise<PreparedPicture> {
  return http.get<PreparedPicture>(
    `${screenshotsPath(accountId)}/${encodeURIComponent(screenshotId)}`,
    options,
  )
}

/** Stores a prepared picture under a purpose; answers its id. */
export function uploadScreenshot(
  accountId: string,
  picture: PreparedPicture,
  purpose: string,
  options: RequestOptions = {},
): Promise<{ id: string }> {
  return http.post<{ id: string }>(screenshotsPath(accountId), { ...picture, purpose }, options)
}

import { http, type RequestOptions } from '@/client/http'
import type { PreparedPicture } from '@/inventory/form/picture'
import type { PictureStore } from '@/inventory/form/pictureStore'

/** A picture to store under a purpose: the prepared content and where it belongs. */
export interface PictureUpload extends PreparedPicture {
  purpose: string
}

function screenshotsPath(accountId: string, rest = ''): string {
  return `/game-accounts/${encodeURIComponent(accountId)}/screenshots${rest}`
}

const picturePath = (accountId: string, screenshotId: string) =>
  screenshotsPath(accountId, `/${encodeURIComponent(screenshotId)}`)

/** One picture of an account, as base64 data. */
export function fetchScreenshot(
  accountId: string,
  screenshotId: string,
  options: RequestOptions = {},
): Promise<PreparedPicture> {
  return http.get<PreparedPicture>(picturePath(accountId, screenshotId), options)
}

/** Stores a picture; a one-picture purpose replaces the account's earlier picture. */
export function uploadScreenshot(
  accountId: string,
  body: PictureUpload,
  options: RequestOptions = {},
): Promise<{ id: string }> {
  return http.post<{ id: string }>(screenshotsPath(accountId), body, options)
}

export async function deleteScreenshot(
  accountId: string,
  screenshotId: string,
  options: RequestOptions = {},
): Promise<void> {
  await http.delete(picturePath(accountId, screenshotId), { ...options, responseReturn: 'body' })
}

/** Sets the order of the account's pictures; `ids` names every picture once. */
export async function orderScreenshots(
  accountId: string,
  ids: readonly string[],
  options: RequestOptions = {},
): Promise<void> {
  await http.post(
    screenshotsPath(accountId, '/order'),
    { ids: [...ids] },
    {
      ...options,
      responseReturn: 'body',
    },
  )
}

/** The service's screenshots as the picture store of the account forms. */
export const accountPictureStore: PictureStore = {
  fetch: (accountId, pictureId) => fetchScreenshot(accountId, pictureId),
  upload: (accountId, picture, purpose) =>
    uploadScreenshot(accountId, { data: picture.data, mimeType: picture.mimeType, purpose }),
}

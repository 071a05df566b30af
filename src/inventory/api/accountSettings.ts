import { http, type RequestOptions } from '@/client/http'
import type { AccountBusinessSetting } from '@/inventory/accounts/types'

const PATH = '/company/account-settings'

export function fetchAccountSettings(
  options: RequestOptions = {},
): Promise<AccountBusinessSetting> {
  return http.get<AccountBusinessSetting>(PATH, options)
}

export function saveAccountSettings(
  setting: AccountBusinessSetting,
  options: RequestOptions = {},
): Promise<AccountBusinessSetting> {
  return http.put<AccountBusinessSetting>(PATH, setting, options)
}

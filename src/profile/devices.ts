import type { SignInDevice } from './api/profile'

/** The device column's text: the workbench program, else the browser. */
export function deviceName(device: Pick<SignInDevice, 'client' | 'browser'>): string {
  if (device.client === 'desktop') return '工作台桌面端'
  return device.browser.trim() || '未知浏览器'
}

import { afterEach, describe, expect, it } from 'vitest'
import { cleanup, render, screen } from '@testing-library/vue'
import type { Store } from '@/stores/api/channelAccounts'
import StoreCard from './StoreCard.vue'

afterEach(cleanup)

const STORE = {
  id: 's1',
  channelCode: 'pangxie',
  channelName: '螃蟹',
  channelEnabled: false,
  enabled: false,
  accountType: 'merchant',
  storeName: '',
  notes: '主店',
  externalUserId: '',
  connectionStatus: 'expired',
  loginAccountMasked: '',
  credentialBound: false,
  distribution: null,
  updatedAt: '',
  loginError: '密码错误',
} as unknown as Store

describe('store card', () => {
  it('locks a switched-off store on a switched-off platform and offers no login', () => {
    render(StoreCard, { props: { store: STORE, canManage: true, editReady: true } })
    const card = screen.getByRole('article', { name: '主店' })
    expect(card.textContent).toContain('已停用 · 平台已停用')
    expect(card.textContent).toContain('登录失败：密码错误')
    expect(screen.queryByRole('button', { name: '去登录' })).toBeNull()
    expect((screen.getByRole('switch', { name: '启用主店' }) as HTMLButtonElement).disabled).toBe(
      true,
    )
  })

  it('offers the login and leaves out managing for a viewer', () => {
    const store = { ...STORE, channelEnabled: true, enabled: true, loginError: '' }
    render(StoreCard, { props: { store, canManage: false, editReady: true } })
    expect(screen.getByRole('article').textContent).toContain('登录已失效')
    expect(screen.getByRole('button', { name: '去登录' })).toBeTruthy()
    expect(screen.queryByRole('switch')).toBeNull()
    expect(screen.queryByRole('button', { name: '编辑' })).toBeNull()
  })
})

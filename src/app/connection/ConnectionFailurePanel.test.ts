import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import ConnectionFailurePanel from './ConnectionFailurePanel.vue'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

describe('ConnectionFailurePanel', () => {
  it('names the platform and offers the reload button', async () => {
    const wrapper = mount(ConnectionFailurePanel, { props: { profileName: '砺星号商工作台' } })
    expect(wrapper.text()).toContain('暂时无法连接砺星号商工作台，服务恢复后自动重新连接')
    const button = wrapper.get('button')
    expect(button.text()).toBe('重新加载工作台')
    await button.trigger('click')
    expect(wrapper.emitted('reload')).toHaveLength(1)
  })

  it('asks for a retry every 3 s while shown and stops when hidden', async () => {
    const wrapper = mount(ConnectionFailurePanel, { props: { profileName: '砺星号商工作台' } })
    await vi.advanceTimersByTimeAsync(2999)
    expect(wrapper.emitted('retry')).toBeUndefined()
    await vi.advanceTimersByTimeAsync(1)
    expect(wrapper.emitted('retry')).toHaveLength(1)
    await vi.advanceTimersByTimeAsync(3000)
    expect(wrapper.emitted('retry')).toHaveLength(2)
    const emitted = wrapper.emitted('retry')!
    wrapper.unmount()
    await vi.advanceTimersByTimeAsync(10_000)
    expect(emitted).toHaveLength(2)
    expect(vi.getTimerCount()).toBe(0)
  })
})

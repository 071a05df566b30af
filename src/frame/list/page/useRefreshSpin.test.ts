import { afterEach, beforeEach, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import PageContainer from './PageContainer.vue'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

it.each([
  [100, 300, 299],
  [600, 0, 0],
])('a refresh of %i ms spins %i ms longer', async (loadMs, extra, stillAt) => {
  const wrapper = mount(PageContainer, { props: { title: '账号', loading: true } })
  const button = () => wrapper.get('button[aria-label="刷新"]')
  expect(button().attributes('disabled')).toBeDefined()
  await vi.advanceTimersByTimeAsync(loadMs)
  await wrapper.setProps({ loading: false })
  if (extra > 0) {
    await vi.advanceTimersByTimeAsync(stillAt)
    expect(button().attributes('disabled')).toBeDefined()
    await vi.advanceTimersByTimeAsync(extra - stillAt)
  }
  expect(button().attributes('disabled')).toBeUndefined()
})

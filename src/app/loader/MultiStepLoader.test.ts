import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest'
import { mount } from '@vue/test-utils'
import MultiStepLoader from './MultiStepLoader.vue'

beforeEach(() => vi.useFakeTimers())
afterEach(() => vi.useRealTimers())

function marks(wrapper: ReturnType<typeof mount>) {
  return wrapper.findAll('li').map((item) => item.attributes('data-state'))
}

describe('MultiStepLoader', () => {
  it('shows the four steps and advances 200 ms per step as progress allows', async () => {
    const wrapper = mount(MultiStepLoader, { props: { progress: 0 } })
    expect(wrapper.findAll('li').map((item) => item.text())).toEqual([
      '验证登录状态',
      '同步角色与权限',
      '加载权限菜单',
      '注册页面路由',
    ])
    expect(marks(wrapper)).toEqual(['waiting', 'pending', 'pending', 'pending'])

    await wrapper.setProps({ progress: 2 })
    expect(marks(wrapper)).toEqual(['in-progress', 'pending', 'pending', 'pending'])
    await vi.advanceTimersByTimeAsync(199)
    expect(marks(wrapper)[0]).toBe('in-progress')
    await vi.advanceTimersByTimeAsync(1)
    expect(marks(wrapper)).toEqual(['done', 'in-progress', 'pending', 'pending'])
    await vi.advanceTimersByTimeAsync(200)
    expect(marks(wrapper)).toEqual(['done', 'done', 'waiting', 'pending'])
    await vi.advanceTimersByTimeAsync(1000)
    expect(marks(wrapper)).toEqual(['done', 'done', 'waiting', 'pending'])
    expect(wrapper.emitted('complete')).toBeUndefined()

    await wrapper.setProps({ progress: 4 })
    await vi.advanceTimersByTimeAsync(399)
    expect(wrapper.emitted('complete')).toBeUndefined()
    await vi.advanceTimersByTimeAsync(1)
    expect(marks(wrapper)).toEqual(['done', 'done', 'done', 'done'])
    expect(wrapper.emitted('complete')).toHaveLength(1)
  })

  it('starts over when a new bootstrap run resets the progress', async () => {
    const wrapper = mount(MultiStepLoader, { props: { progress: 4 } })
    await vi.advanceTimersByTimeAsync(400)
    await wrapper.setProps({ progress: 0 })
    expect(wrapper.emitted('restart')).toHaveLength(1)
    expect(marks(wrapper)).toEqual(['waiting', 'pending', 'pending', 'pending'])
    await vi.advanceTimersByTimeAsync(1000)
    expect(wrapper.emitted('complete')).toBeUndefined()
  })
})

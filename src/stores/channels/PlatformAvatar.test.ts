import { mount } from '@vue/test-utils'
import { describe, expect, it } from 'vitest'
import PlatformAvatar from './PlatformAvatar.vue'

describe('PlatformAvatar', () => {
  it.each([
    ['  螃蟹 ', '螃'],
    ['', '?'],
    ['   ', '?'],
    ['😀盼之', '😀'],
  ])('shows the first character of %j without an icon', (name, shown) => {
    expect(mount(PlatformAvatar, { props: { name } }).text()).toBe(shown)
  })

  it('falls back to the initial once the icon fails to load', async () => {
    const wrapper = mount(PlatformAvatar, { props: { name: '盼之', iconUrl: '/missing.png' } })
    expect(wrapper.find('img').exists()).toBe(true)
    await wrapper.find('img').trigger('error')
    expect(wrapper.find('img').exists()).toBe(false)
    expect(wrapper.text()).toBe('盼')
  })
})

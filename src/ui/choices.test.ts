import { afterEach, describe, expect, it } from 'vitest'
import { cleanup, render, screen } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { defineComponent, h, nextTick, ref } from 'vue'
import Combobox from './Combobox.vue'
import SegmentedSwitch from './SegmentedSwitch.vue'
import Select from './Select.vue'
import { filterOptions, type ChoiceOption } from './options'

afterEach(cleanup)

const GAMES: ChoiceOption<string>[] = [
  { label: '王者荣耀', value: 'wz' },
  { label: '和平精英', value: 'hp' },
  { label: 'Genshin Impact', value: 'gi' },
  { label: '原神', value: 'ys', disabled: true },
]

/** Renders a control bound to a ref, so the test can read what it chose. */
function bound<V>(component: object, props: Record<string, unknown>, start?: V) {
  const value = ref<V | undefined>(start)
  render(
    defineComponent(
      () => () =>
        h(component, {
          ...props,
          modelValue: value.value,
          'onUpdate:modelValue': (next: V) => (value.value = next),
        }),
    ),
  )
  return value
}

describe('option filtering', () => {
  it.each([
    ['', ['王者荣耀', '和平精英', 'Genshin Impact', '原神']],
    ['  荣耀 ', ['王者荣耀']],
    ['genSHIN', ['Genshin Impact']],
    ['不存在', []],
  ])('query %j keeps %j', (query, labels) => {
    expect(filterOptions(GAMES, query).map((o) => o.label)).toEqual(labels)
  })
})

describe('combobox', () => {
  it('narrows the list as one types and picks one value', async () => {
    const user = userEvent.setup()
    const value = bound<string>(Combobox, { options: GAMES, label: '游戏' })
    await user.click(screen.getByRole('combobox', { name: '游戏' }))
    await user.keyboard('精英')
    expect(screen.getAllByRole('option').map((o) => o.textContent?.trim())).toEqual(['和平精英'])
    await user.click(screen.getByRole('option', { name: '和平精英' }))
    expect(value.value).toBe('hp')
  })

  it('says so when nothing matches', async () => {
    const user = userEvent.setup()
    bound<string>(Combobox, { options: GAMES, label: '游戏' })
    await user.click(screen.getByRole('combobox', { name: '游戏' }))
    await user.keyboard('xyz')
    expect(screen.queryAllByRole('option')).toHaveLength(0)
    expect(screen.getByText('没有匹配的选项')).toBeTruthy()
  })

  it('toggles values in and out when multiple, skipping disabled options', async () => {
    const user = userEvent.setup()
    const value = bound<string[]>(Combobox, { options: GAMES, label: '游戏', multiple: true }, [])
    await user.click(screen.getByRole('combobox', { name: '游戏' }))
    await user.click(screen.getByRole('option', { name: '王者荣耀' }))
    await user.click(screen.getByRole('option', { name: '和平精英' }))
    await user.click(screen.getByRole('option', { name: '原神' }))
    expect(value.value).toEqual(['wz', 'hp'])
    await user.click(screen.getByRole('option', { name: '王者荣耀' }))
    expect(value.value).toEqual(['hp'])
  })
})

describe('select', () => {
  it('shows the chosen labels and collects several values when multiple', async () => {
    const user = userEvent.setup()
    const value = bound<string[]>(Select, { options: GAMES, label: '游戏', multiple: true }, [])
    const trigger = screen.getByRole('combobox', { name: '游戏' })
    expect(trigger.textContent).toContain('请选择')
    await user.click(trigger)
    await user.click(screen.getByRole('option', { name: '和平精英' }))
    await user.click(screen.getByRole('option', { name: '王者荣耀' }))
    expect(value.value).toEqual(['hp', 'wz'])
    expect(trigger.textContent).toContain('王者荣耀、和平精英')
  })
})

describe('segmented switch', () => {
  const STATES: ChoiceOption<number | ''>[] = [
    { label: '全部', value: '' },
    { label: '在售', value: 1 },
    { label: '下架', value: 2, disabled: true },
    { label: '已售', value: 3 },
  ]

  it('marks the current choice and picks by click, empty value included', async () => {
    const user = userEvent.setup()
    const value = bound<number | ''>(SegmentedSwitch, { options: STATES, label: '状态' }, '')
    expect(screen.getByRole('radiogroup', { name: '状态' })).toBeTruthy()
    expect(screen.getByRole('radio', { checked: true }).textContent?.trim()).toBe('全部')
    await user.click(screen.getByRole('radio', { name: '已售' }))
    expect(value.value).toBe(3)
    await user.click(screen.getByRole('radio', { name: '全部' }))
    expect(value.value).toBe('')
  })

  it.each([
    [['ArrowRight'], 1],
    [['ArrowRight', 'ArrowRight'], 3],
    [['ArrowLeft'], 3],
  ])(
    'keys %j from the first choice select %j, passing over disabled ones',
    async (keys, chosen) => {
      const user = userEvent.setup()
      const value = bound<number | ''>(SegmentedSwitch, { options: STATES, label: '状态' }, '')
      await user.tab()
      expect(document.activeElement?.textContent?.trim()).toBe('全部')
      // Focus moves a tick after the key goes down; the choice follows while it is held.
      for (const key of keys) {
        await user.keyboard(`{${key}>}`)
        await nextTick()
        await user.keyboard(`{/${key}}`)
      }
      expect(value.value).toBe(chosen)
    },
  )
})

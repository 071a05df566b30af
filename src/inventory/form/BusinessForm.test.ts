import { afterEach, describe, expect, it, vi } from 'vitest'
import { cleanup, fireEvent, render, screen, within } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { defineComponent, h, ref, type Component } from 'vue'
import BusinessForm from './BusinessForm.vue'
import type { FormChangeHook, FormField, FormValues } from './types'

afterEach(cleanup)

type FormHandle = {
  isDirty: () => boolean
  validateAndCollect: () => FormValues | undefined
  hasHiddenError: () => boolean
  copyValues: () => FormValues
}

function renderForm(props: Record<string, unknown>, slots: Record<string, () => unknown> = {}) {
  const handle = ref<FormHandle>()
  const dirty: boolean[] = []
  render(
    defineComponent(
      () => () =>
        h(
          BusinessForm as Component,
          { ref: handle, onDirty: (value: boolean) => dirty.push(value), ...props },
          slots,
        ),
    ),
  )
  return { handle: () => handle.value!, dirty }
}

const textField: FormField = { name: 'title', label: '标题', required: true, maxLength: 4 }

describe('BusinessForm', () => {
  it('tracks unsaved changes against the starting values', async () => {
    const user = userEvent.setup()
    const { handle, dirty } = renderForm({ fields: [textField], initial: { title: '原标题' } })
    const input = screen.getByRole('textbox', { name: '标题' })
    expect(handle().isDirty()).toBe(false)
    await user.type(input, '新')
    expect(handle().isDirty()).toBe(true)
    await user.clear(input)
    await user.type(input, '原标题')
    expect(handle().isDirty()).toBe(false)
    expect(dirty).toEqual([true, false])
  })

  it('shows errors, marks required labels and saves the collected values once at a time', async () => {
    const user = userEvent.setup()
    let finish!: () => void
    const save = vi.fn(() => new Promise<void>((done) => (finish = done)))
    const fields: FormField[] = [
      textField,
      { name: 'note', label: '备注', disabled: true, initialValue: 'x' },
    ]
    renderForm({ fields, save })
    expect(screen.getByText('标题').textContent).toContain('*')
    const submit = screen.getByRole('button', { name: '保存' })
    await user.click(submit)
    expect(screen.getByText('请填写标题')).toBeTruthy()
    expect(save).not.toHaveBeenCalled()

    await user.type(screen.getByRole('textbox', { name: '标题' }), '😀😀😀😀')
    await user.click(submit)
    expect(save).toHaveBeenCalledWith({ title: '😀😀😀😀' })
    const busy = screen.getByRole('button', { name: '保存中…' }) as HTMLButtonElement
    expect(busy.disabled).toBe(true)
    await fireEvent.submit(busy.closest('form')!)
    expect(save).toHaveBeenCalledTimes(1)
    finish()
    expect(await screen.findByRole('button', { name: '保存' })).toBeTruthy()
  })

  it('lets the change hook refuse a change and apply it later', async () => {
    const user = userEvent.setup()
    let later: (() => void) | undefined
    const change: FormChangeHook = (name, value, _old, set) => {
      later = () => set(name, value)
      return false
    }
    const { handle } = renderForm({ fields: [{ name: 'game', label: '游戏' }], change })
    await user.type(screen.getByRole('textbox', { name: '游戏' }), 'a')
    expect(handle().copyValues()).toEqual({ game: '' })
    expect((screen.getByRole('textbox', { name: '游戏' }) as HTMLInputElement).value).toBe('')
    later!()
    expect(handle().copyValues()).toEqual({ game: 'a' })
  })

  it('selects the first tab with errors and reports hidden errors', async () => {
    const user = userEvent.setup()
    const fields: FormField[] = [
      { name: 'uid', label: 'UID', section: '基本' },
      {
        name: 'hero',
        label: '英雄',
        section: '游戏资料 / 角色',
        requiredOnIntake: true,
        optionalValue: true,
      },
      { name: 'secret', label: '暗码', hidden: true, required: true },
    ]
    const { handle } = renderForm(
      {
        fields,
        dense: true,
        navigation: true,
        columns: 4,
        previewPhase: 'intake',
        slotSection: '截图',
      },
      { 'before-submit': () => h('p', '截图区') },
    )
    const tabs = screen.getAllByRole('tab').map((tab) => tab.textContent?.trim())
    expect(tabs).toEqual(['账号资料', '游戏资料', '截图'])
    expect(screen.getByText('已填 0/1')).toBeTruthy()
    expect(screen.queryByRole('textbox', { name: '英雄' })).toBeNull()

    expect(handle().hasHiddenError()).toBe(true)
    expect(handle().validateAndCollect()).toBeUndefined()
    await vi.waitFor(() => expect(screen.getByRole('textbox', { name: '英雄' })).toBeTruthy())
    const section = screen.getByRole('region', { name: '角色' })
    expect(within(section).getByText('1 项待修正')).toBeTruthy()
    expect(within(section).getByText('此步骤必填')).toBeTruthy()

    await user.click(screen.getByRole('tab', { name: '截图' }))
    expect(screen.getByText('截图区')).toBeTruthy()
  })

  it('renders controls by type with their empty values', async () => {
    const user = userEvent.setup()
    const fields: FormField[] = [
      {
        name: 'level',
        label: '等级',
        type: 'number',
        integer: true,
        min: 1,
        max: 10,
        optionalValue: true,
        initialValue: 3,
      },
      { name: 'count', label: '数量', type: 'number', optionalValue: true },
      { name: 'vip', label: '会员', type: 'switch', optionalValue: true, initialValue: true },
      { name: 'mode', label: '模式', type: 'radio', options: [{ value: 'a', label: '甲' }] },
      { name: 'at', label: '时间', type: 'datetime', optionalValue: true },
    ]
    fields.push({
      name: 'tags',
      label: '标签',
      type: 'checkbox_group',
      optionalValue: true,
      initialValue: ['t'],
      options: [{ value: 't', label: '稀有' }],
    })
    const { handle } = renderForm({ fields })
    expect(screen.getByText('已选 1 项')).toBeTruthy()
    await user.click(screen.getByRole('button', { name: '清空标签' }))
    expect(screen.queryByText('已选 1 项')).toBeNull()
    const level = screen.getByRole('combobox', { name: '等级' }) as HTMLInputElement
    await vi.waitFor(() => expect(level.value).toBe('Lv.3'))
    await user.click(screen.getByRole('button', { name: '清空等级' }))

    await user.type(screen.getByRole('spinbutton', { name: '数量' }), '1.50')
    expect(screen.getByText('是')).toBeTruthy()
    await user.click(screen.getByRole('button', { name: '设为否' }))
    expect(screen.getByText('否')).toBeTruthy()

    const radios = screen
      .getAllByRole('radio')
      .map((radio) => radio.closest('label')?.textContent?.trim())
    expect(radios).toEqual(['未填写', '甲'])
    await user.click(screen.getByRole('radio', { name: '甲' }))

    await fireEvent.update(screen.getByLabelText('时间'), '2026-11-25T14:30')
    const values = handle().validateAndCollect()!
    expect(values).toMatchObject({ level: null, count: 1.5, vip: false, mode: 'a', tags: null })
    expect(values.at).toMatch(/^2026-11-25T14:30:00[+-]\d\d:\d\d$/)
  })

  it('shows read-only values or the host replacement', () => {
    const fields: FormField[] = [
      { name: 'level', label: '等级', type: 'number', integer: true, min: 1, max: 10 },
      { name: 'vip', label: '会员', type: 'switch' },
      {
        name: 'tags',
        label: '标签',
        type: 'checkbox_group',
        options: [{ value: 't', label: '稀有' }],
      },
      { name: 'note', label: '备注' },
      { name: 'price', label: '价格' },
    ]
    renderForm(
      { fields, readonly: true, initial: { level: 7, tags: ['t'], price: '9.00' } },
      { 'value-price': () => h('strong', '¥9.00') },
    )
    expect(screen.getByText('Lv.7')).toBeTruthy()
    expect(screen.getByText('是')).toBeTruthy()
    expect(within(screen.getByRole('list', { name: '标签' })).getByText('稀有')).toBeTruthy()
    expect(screen.getByText('—')).toBeTruthy()
    expect(screen.getByText('¥9.00')).toBeTruthy()
    expect(screen.queryByRole('button', { name: '保存' })).toBeNull()
  })
})

import { afterEach, describe, expect, it, vi } from 'vitest'
import { cleanup, render, screen } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import { defineComponent, h, ref } from 'vue'
import { ApiError } from '@/client/http'
import AttributeChipGroup from './AttributeChipGroup.vue'
import AttributeImageField from './AttributeImageField.vue'
import AttributeMultiSelect from './AttributeMultiSelect.vue'
import { PICTURE_STORE, type PictureStore } from './pictureStore'
import { NO_CHOICE } from './types'

afterEach(cleanup)

function bound(
  component: object,
  props: Record<string, unknown>,
  start: unknown,
  pictures?: PictureStore,
) {
  const value = ref<unknown>(start)
  const updates: unknown[] = []
  render(
    defineComponent(
      () => () =>
        h(component, {
          ...props,
          modelValue: value.value,
          'onUpdate:modelValue': (next: unknown) => {
            updates.push(next)
            value.value = next
          },
        }),
    ),
    { global: { provide: pictures ? { [PICTURE_STORE]: pictures } : {} } },
  )
  return { value, updates }
}

const manyOptions = Array.from({ length: 25 }, (_, i) => ({ value: `o${i}`, label: `Option ${i}` }))
const chipNames = () =>
  screen
    .getAllByRole('button')
    .filter((b) => b.hasAttribute('aria-pressed'))
    .map((b) => b.textContent?.trim())

describe('AttributeChipGroup', () => {
  it('searches, collapses beyond 21 options and keeps chosen ones visible', async () => {
    const user = userEvent.setup()
    bound(AttributeChipGroup, { options: manyOptions, label: '皮肤', multiple: true }, ['o24'])
    expect(chipNames()).toHaveLength(22)
    expect(chipNames()).toContain('Option 24')
    await user.click(screen.getByRole('button', { name: '展开其余 4 项' }))
    expect(chipNames()).toHaveLength(25)
    await user.click(screen.getByRole('button', { name: '收起' }))

    const search = screen.getByRole('searchbox', { name: '搜索皮肤' }) as HTMLInputElement
    expect(search.placeholder).toBe('搜索选项')
    await user.type(search, 'OPTION 2')
    expect(chipNames()).toEqual([
      'Option 2',
      'Option 20',
      'Option 21',
      'Option 22',
      'Option 23',
      'Option 24',
    ])
    await user.type(search, 'x')
    expect(screen.getByText('没有匹配的选项')).toBeTruthy()
  })

  it.each([
    ['single, optional', false, true, 'a', 'b', ['b', null]],
    ['single, marker', false, false, 'a', 'a', [NO_CHOICE, 'a']],
    ['multiple', true, true, ['a'], 'b', [['a', 'b'], ['a']]],
  ])(
    '%s: click chooses and a second click clears',
    async (_, multiple, optionalValue, start, click, expected) => {
      const user = userEvent.setup()
      const options = [
        { value: 'a', label: '甲' },
        { value: 'b', label: '乙' },
      ]
      const { updates } = bound(
        AttributeChipGroup,
        { options, label: '类', multiple, optionalValue },
        start,
      )
      const label = click === 'a' ? '甲' : '乙'
      await user.click(screen.getByRole('button', { name: label }))
      await user.click(screen.getByRole('button', { name: label }))
      expect(updates).toEqual(expected)
    },
  )
})

describe('AttributeMultiSelect', () => {
  it('tells unset from an empty choice and clears to null', async () => {
    const user = userEvent.setup()
    const options = [{ value: 'a', label: '甲' }]
    const { value } = bound(AttributeMultiSelect, { options, label: '英雄' }, null)
    const input = screen.getByRole('combobox', { name: '英雄' }) as HTMLInputElement
    expect(input.placeholder).toBe('未填写')
    await user.click(input)
    await user.click(screen.getByRole('option', { name: '甲' }))
    expect(value.value).toEqual(['a'])
    await user.click(screen.getByRole('option', { name: '甲' }))
    expect(value.value).toEqual([])
    expect(input.placeholder).toBe('无选项')
    await user.click(screen.getByRole('option', { name: '甲' }))
    await user.click(screen.getByRole('button', { name: '清空英雄' }))
    expect(value.value).toBeNull()
  })
})

describe('AttributeImageField', () => {
  const png = (name: string) => new File([new Uint8Array([1, 2, 3])], name, { type: 'image/png' })
  const picture = { data: 'AQID', mimeType: 'image/png' }
  function pictureStore(upload: PictureStore['upload'] = async () => ({ id: 'x' })) {
    return { fetch: vi.fn(async () => picture), upload: vi.fn(upload) }
  }

  it('asks to save the account before uploading', () => {
    bound(AttributeImageField, { label: '战绩图', editable: true }, null, pictureStore())
    expect(screen.getByText('保存账号后可上传图片')).toBeTruthy()
    expect(screen.queryByRole('button', { name: '上传' })).toBeNull()
  })

  it('offers no upload and loads nothing while no picture store is provided', () => {
    bound(AttributeImageField, { label: '战绩图', editable: true, accountId: 'acc' }, ['s1'])
    expect(screen.getByText('暂不支持上传图片')).toBeTruthy()
    expect(screen.queryByRole('button', { name: '上传' })).toBeNull()
    expect(screen.queryByAltText('战绩图 1')).toBeNull()
    expect(screen.getByRole('button', { name: '移除战绩图 1' })).toBeTruthy()
  })

  it('loads each picture once, uploads picked files and removes ids', async () => {
    const user = userEvent.setup()
    let next = 0
    const store = pictureStore(async () => {
      next++
      if (next === 2) throw new ApiError(500, 'x', '失败')
      return { id: `new${next}` }
    })
    const { value } = bound(
      AttributeImageField,
      { label: '战绩图', editable: true, accountId: 'acc' },
      ['s1'],
      store,
    )
    await vi.waitFor(() => expect(screen.getByAltText('战绩图 1')).toBeTruthy())
    expect(store.fetch).toHaveBeenCalledTimes(1)
    expect(screen.getByText('可拖入图片，或鼠标停在此处 Ctrl/Cmd+V 粘贴')).toBeTruthy()

    await user.upload(screen.getByLabelText('选择战绩图'), [
      png('a.png'),
      png('b.png'),
      png('c.png'),
    ])
    await vi.waitFor(() => expect(value.value).toEqual(['s1', 'new1']))
    expect(store.upload).toHaveBeenCalledTimes(2)
    expect(store.upload.mock.calls[0]).toEqual(['acc', picture, 'attribute'])
    expect(store.fetch).toHaveBeenCalledTimes(1)

    await user.click(screen.getByRole('button', { name: '移除战绩图 1' }))
    expect(value.value).toEqual(['new1'])
    await user.click(screen.getByRole('button', { name: '移除战绩图 1' }))
    expect(value.value).toBeNull()
  })

  it('shows a picture at full size and gives the focus back on close', async () => {
    const user = userEvent.setup()
    bound(AttributeImageField, { label: '图', accountId: 'acc' }, ['s1'], pictureStore())
    await vi.waitFor(() => expect(screen.getByAltText('图 1')).toBeTruthy())
    const enlarge = screen.getByRole('button', { name: '放大图 1' })
    await user.click(enlarge)
    const dialog = await screen.findByRole('dialog', { name: '截图预览' })
    expect(dialog.textContent).toContain('查看账号截图原图')
    expect(screen.queryByRole('button', { name: '移除图 1' })).toBeNull()
    await user.keyboard('{Escape}')
    await vi.waitFor(() => expect(document.activeElement).toBe(enlarge))
  })

  it('offers no upload once nine pictures are held', () => {
    const ids = Array.from({ length: 9 }, (_, i) => `s${i}`)
    bound(
      AttributeImageField,
      { label: '图', editable: true, accountId: 'acc' },
      ids,
      pictureStore(),
    )
    expect(screen.queryByRole('button', { name: '上传' })).toBeNull()
    expect(screen.getByRole('button', { name: '放大图 9' })).toBeTruthy()
  })
})

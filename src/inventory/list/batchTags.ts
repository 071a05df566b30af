import type { BatchChangeBody, GameAccount } from '@/inventory/accounts/types'
import type { FormField, FormFieldOption } from '@/inventory/form'

export type TagMode = 'add' | 'remove' | 'set'

export const TAG_MODES: { value: TagMode; label: string }[] = [
  { value: 'add', label: '追加' },
  { value: 'remove', label: '移除' },
  { value: 'set', label: '替换为' },
]

export const NO_TAG_MESSAGE = '请选择账号标签'

/** The fields of a tag change; adding or removing needs tags, replacing with none clears all. */
export function tagFields(mode: TagMode, tags: FormFieldOption[]): FormField[] {
  return [
    {
      name: 'tagMode',
      label: '修改方式',
      type: 'radio',
      chips: true,
      required: true,
      initialValue: 'add',
      options: TAG_MODES,
    },
    {
      name: 'tagIds',
      label: '账号标签',
      type: 'multi_select',
      description: '替换为且不选标签时清空全部标签',
      required: mode !== 'set',
      requiredMessage: NO_TAG_MESSAGE,
      options: tags,
    },
  ]
}

/** The batch change body for the given rows; the tags as ids, an absent choice as none. */
export function tagChangeBody(
  rows: readonly Pick<GameAccount, 'id' | 'version'>[],
  mode: TagMode,
  tagIds: unknown,
): BatchChangeBody {
  return {
    items: rows.map((row) => ({ id: row.id, version: row.version })),
    tagIds: Array.isArray(tagIds) ? tagIds.map(String) : [],
    tagMode: mode,
  }
}

import { describe, expect, it } from 'vitest'
import { attributeFields } from './conversion'
import { attributeDisplayText } from './displayText'
import { fixedFieldSetting } from './fixedFields'
import { levelValues } from './levels'
import type { AttributeDefinition, AttributeFormSet, AttributeOption } from './types'

const definition = (extra: Partial<AttributeDefinition>): AttributeDefinition => ({
  id: 'd',
  groupId: '',
  code: 'c',
  label: '字段',
  controlType: 'text',
  valueType: 'string',
  sortOrder: 0,
  enabled: true,
  ...extra,
})
const option = (extra: Partial<AttributeOption>): AttributeOption => ({
  id: 'o',
  attributeId: 'hero',
  code: 'o',
  label: '选项',
  enabled: true,
  sortOrder: 0,
  ...extra,
})

const set: AttributeFormSet = {
  groups: [
    { id: 'g1', name: '角色', sortOrder: 0, enabled: true },
    { id: 'g2', name: '旧分组', sortOrder: 1, enabled: false },
  ],
  definitions: [
    definition({
      id: 'hero',
      groupId: 'g1',
      label: '英雄',
      controlType: 'multi_select',
      valueType: 'option_list',
      filterable: true,
      helpText: '可多选',
      requiredOnIntake: true,
    }),
    definition({ id: 'old', label: '旧字段', enabled: false }),
    definition({ id: 'skin', groupId: 'g2', label: '皮肤数', controlType: 'number' }),
    definition({
      id: 'rank',
      label: '段位',
      controlType: 'number',
      valueType: 'number',
      unit: '级',
      rules: { integer: true, min: 1, max: 10, maxLength: 3 },
      requiredOnListing: true,
    }),
  ],
  options: [
    option({ id: 'a', label: '亚瑟', category: '战士' }),
    option({ id: 'b', label: '妲己', enabled: false }),
    option({ id: 'c', label: '后羿', enabled: false }),
  ],
}

describe('attributeFields', () => {
  it('keeps disabled definitions only where the account holds a value', () => {
    expect(attributeFields(set, {}, 'form').map((f) => f.name)).toEqual([
      'attribute_rank',
      'attribute_hero',
    ])
    const withOld = attributeFields(set, { old: '历史值', skin: 3 }, 'form')
    expect(withOld.map((f) => [f.name, f.label, f.section, !!f.disabled])).toEqual([
      ['attribute_old', '旧字段（已停用）', '游戏资料', true],
      ['attribute_rank', '段位', '游戏资料', false],
      ['attribute_hero', '英雄', '游戏资料 / 角色', false],
      ['attribute_skin', '皮肤数（已停用）', '游戏资料 / 旧分组', true],
    ])
    expect(withOld[0].initialValue).toBe('历史值')
  })

  it('builds descriptions, rules and options with disabled ones that are held', () => {
    const [rank, hero] = attributeFields(set, { hero: ['a', 'b'] }, 'form')
    expect(rank).toMatchObject({
      type: 'number',
      description: '级 · 上架必填',
      integer: true,
      min: 1,
      max: 10,
      maxLength: 3,
      step: 1,
      optionalValue: true,
      requiredOnListing: true,
    })
    expect(hero.description).toBe('可多选 · 入库必填')
    expect(hero.step).toBe(0.01)
    expect(hero.options).toEqual([
      { value: 'a', label: '战士 / 亚瑟', disabled: false },
      { value: 'b', label: '妲己（已停用）', disabled: true },
    ])
  })

  it('offers enabled filterable definitions as plain selects in filter mode', () => {
    const fields = attributeFields(set, { old: 'x' }, 'filter')
    expect(fields).toHaveLength(1)
    expect(fields[0]).toMatchObject({
      name: 'attribute_hero',
      type: 'select',
      description: '可多选',
    })
    expect(fields[0].min).toBeUndefined()
  })
})

describe('levelValues', () => {
  it.each<[string, Parameters<typeof levelValues>[0], number, number[] | null]>([
    [
      '1..10',
      { type: 'number', integer: true, min: 1, max: 10 },
      100,
      [1, 2, 3, 4, 5, 6, 7, 8, 9, 10],
    ],
    ['min defaults to 0', { type: 'number', integer: true, max: 2 }, 100, [0, 1, 2]],
    ['max 150 is a plain number', { type: 'number', integer: true, min: 1, max: 150 }, 100, null],
    ['21 levels in a filter', { type: 'number', integer: true, min: 0, max: 20 }, 20, null],
    [
      '20 levels in a filter',
      { type: 'number', integer: true, min: 1, max: 20 },
      20,
      Array.from({ length: 20 }, (_, i) => i + 1),
    ],
    ['not integer', { type: 'number', min: 1, max: 10 }, 100, null],
    ['max below min', { type: 'number', integer: true, min: 5, max: 4 }, 100, null],
    ['no max', { type: 'number', integer: true, min: 1 }, 100, null],
  ])('%s', (_, field, limit, expected) => {
    expect(levelValues(field, limit)).toEqual(expected)
  })
})

describe('fixedFieldSetting', () => {
  it.each<[string, string, Record<string, object> | undefined, boolean, boolean]>([
    ['unknown key', 'other', { other: { required: true, visible: false } }, false, true],
    ['password by default', 'password', undefined, true, true],
    ['password released', 'password', { password: { required: false } }, false, true],
    ['required beats hidden', 'uid', { uid: { required: true, visible: false } }, true, true],
    ['uid hidden', 'uid', { uid: { visible: false } }, false, false],
    ['rebindAt hidden by default', 'rebindAt', undefined, false, false],
    ['rebindAt shown', 'rebindAt', { rebindAt: { visible: true } }, false, true],
    ['rebindAt never required', 'rebindAt', { rebindAt: { required: true } }, false, false],
    ['negotiable never required', 'negotiable', { negotiable: { required: true } }, false, true],
  ])('%s', (_, key, fieldSettings, required, visible) => {
    expect(fixedFieldSetting({ fieldSettings }, key)).toEqual({ required, visible })
  })
})

describe('attributeDisplayText', () => {
  const hero = set.definitions[0]
  it.each<[unknown, string]>([
    [['a', 'c'], '亚瑟、后羿'],
    [[], '无选项'],
    [true, '是'],
    [false, '否'],
    ['a', '亚瑟'],
    [42, '42'],
  ])('%j → %s', (value, text) => {
    expect(attributeDisplayText(hero, value, set.options)).toBe(text)
  })
})

import { describe, expect, it } from 'vitest'
import type { AttributeDefinition, AttributeFormSet } from '@/inventory/attributes/types'
import { attributeFilterSchemas } from './attributeFilters'

function definition(id: string, extra: Partial<AttributeDefinition>): AttributeDefinition {
  return {
    id,
    code: id,
    label: id.toUpperCase(),
    controlType: 'text',
    valueType: 'string',
    sortOrder: 0,
    enabled: true,
    filterable: true,
    ...extra,
  }
}

const set: AttributeFormSet = {
  groups: [
    { id: 'on', name: '开', sortOrder: 0, enabled: true },
    { id: 'off', name: '关', sortOrder: 1, enabled: false },
  ],
  definitions: [
    definition('bool', { valueType: 'boolean', controlType: 'switch', sortOrder: 1 }),
    definition('opt', { valueType: 'option', controlType: 'select', sortOrder: 2, groupId: 'on' }),
    definition('lv', {
      valueType: 'number',
      rules: { integer: true, min: 1, max: 20 },
      sortOrder: 3,
    }),
    definition('num', {
      valueType: 'number',
      rules: { integer: true, min: 0, max: 20 },
      sortOrder: 4,
    }),
    definition('name', { sortOrder: 5 }),
    definition('hidden', { groupId: 'off' }),
    definition('nofilter', { filterable: false }),
    definition('disabled', { enabled: false }),
    definition('when', { valueType: 'datetime', controlType: 'datetime' }),
  ],
  options: [
    {
      id: 'o2',
      attributeId: 'opt',
      code: 'b',
      label: '乙',
      enabled: true,
      sortOrder: 2,
      category: '类',
    },
    { id: 'o1', attributeId: 'opt', code: 'a', label: '甲', enabled: true, sortOrder: 1 },
    { id: 'o3', attributeId: 'opt', code: 'c', label: '丙', enabled: false, sortOrder: 3 },
  ],
}

describe('attributeFilterSchemas', () => {
  const schemas = attributeFilterSchemas(set)

  it('offers only enabled, filterable definitions of enabled groups, as "more" items', () => {
    expect(schemas.map((s) => s.label)).toEqual(['BOOL', 'OPT', 'LV', 'NUM', 'NAME'])
    expect(schemas.every((s) => s.more)).toBe(true)
  })

  it('builds each value kind under its nested key', () => {
    const [bool, opt, lv, num, name] = schemas
    expect(bool).toMatchObject({ type: 'select', field: 'attribute.bool' })
    expect(bool.options).toEqual([
      { label: '是', value: 'true' },
      { label: '否', value: 'false' },
    ])
    expect(opt.options).toEqual([
      { label: '甲', value: 'o1' },
      { label: '类 / 乙', value: 'o2' },
    ])
    expect(lv).toMatchObject({ type: 'select', field: 'attribute.lv' })
    expect((lv.options as { label: string }[]).map((o) => o.label).slice(0, 2)).toEqual([
      'Lv.1',
      'Lv.2',
    ])
    expect(num).toMatchObject({
      type: 'number-range',
      fields: ['attributeMin.num', 'attributeMax.num'],
      min: 0,
      placeholder: { start: '最低', end: '最高' },
    })
    expect(name).toMatchObject({
      type: 'input',
      field: 'attribute.name',
      placeholder: '请输入NAME',
    })
  })

  it('offers nothing before the form is loaded', () => {
    expect(attributeFilterSchemas(null)).toEqual([])
  })
})

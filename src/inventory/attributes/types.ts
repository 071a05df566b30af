/** The kind of value a control produces and an account stores. */
export type ValueKind =
  'string' | 'number' | 'boolean' | 'option' | 'option_list' | 'datetime' | 'image'

export type ControlType =
  | 'text'
  | 'textarea'
  | 'number'
  | 'switch'
  | 'checkbox'
  | 'radio'
  | 'select'
  | 'checkbox_group'
  | 'multi_select'
  | 'datetime'
  | 'image'

/** Every control kind with its designer label and the value kind it stores. */
export const CONTROL_KINDS: Readonly<Record<ControlType, { label: string; valueKind: ValueKind }>> =
  {
    text: { label: '文本', valueKind: 'string' },
    textarea: { label: '长文本', valueKind: 'string' },
    number: { label: '数字', valueKind: 'number' },
    switch: { label: '开关', valueKind: 'boolean' },
    checkbox: { label: '复选框', valueKind: 'boolean' },
    radio: { label: '单选按钮', valueKind: 'option' },
    select: { label: '单选下拉', valueKind: 'option' },
    checkbox_group: { label: '多选框组', valueKind: 'option_list' },
    multi_select: { label: '多选下拉', valueKind: 'option_list' },
    datetime: { label: '日期时间', valueKind: 'datetime' },
    image: { label: '图片', valueKind: 'image' },
  }

export interface AttributeRules {
  min?: number | null
  max?: number | null
  minLength?: number | null
  maxLength?: number | null
  integer?: boolean | null
}

export interface AttributeGroup {
  id: string
  name: string
  sortOrder: number
  enabled: boolean
}

export interface AttributeDefinition {
  id: string
  /** Empty (or missing) for ungrouped definitions. */
  groupId?: string | null
  code: string
  label: string
  controlType: ControlType
  valueType: ValueKind
  rules?: AttributeRules | null
  unit?: string | null
  helpText?: string | null
  sortOrder: number
  enabled: boolean
  requiredOnIntake?: boolean
  requiredOnListing?: boolean
  isPublic?: boolean
  filterable?: boolean
}

export interface AttributeOption {
  id: string
  attributeId: string
  code: string
  label: string
  category?: string | null
  enabled: boolean
  sortOrder: number
}

/** The attribute design of one game. */
export interface AttributeFormSet {
  groups: AttributeGroup[]
  definitions: AttributeDefinition[]
  options: AttributeOption[]
}

export type AttributeResource = 'groups' | 'definitions' | 'options'

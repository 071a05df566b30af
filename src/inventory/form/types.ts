/** The no-choice value of a select or radio. */
export const NO_CHOICE = '__none'

export type FormFieldType =
  | 'text'
  | 'password'
  | 'date'
  | 'textarea'
  | 'number'
  | 'switch'
  | 'checkbox'
  | 'select'
  | 'radio'
  | 'multi_select'
  | 'checkbox_group'
  | 'datetime'
  | 'datetime-local'
  | 'image'

export interface FormFieldOption {
  value: string | number
  label: string
  disabled?: boolean
  /** Offered only while the `dependsOn` field holds this value. */
  scope?: unknown
}

/** One field of a `BusinessForm`. */
export interface FormField {
  /** Key of the value in the form's values. */
  name: string
  label: string
  /** `text` when missing. */
  type?: FormFieldType
  /** Section title; " / " splits it into a parent and a name. */
  section?: string
  required?: boolean
  /** What a missing required value says; "请填写{label}" when not given. */
  requiredMessage?: string
  requiredOnIntake?: boolean
  requiredOnListing?: boolean
  options?: FormFieldOption[]
  /** Name of another field: only options whose `scope` equals its value are offered. */
  dependsOn?: string
  /** Used when the form's initial values have none. */
  initialValue?: unknown
  /** The empty value is null instead of an empty text or the no-choice marker. */
  optionalValue?: boolean
  /** Shown, not editable, not validated and not submitted. */
  disabled?: boolean
  /** Not shown, still validated. */
  hidden?: boolean
  description?: string
  placeholder?: string
  min?: number
  max?: number
  integer?: boolean
  step?: number
  minLength?: number
  maxLength?: number
  /** A single choice rendered as a chip group. */
  chips?: boolean
  /** Keep a chip group inside the grid instead of a full row. */
  inline?: boolean
  /** Take two columns. */
  wide?: boolean
  /** Image fields: the account that owns the pictures. */
  accountId?: string
}

export type FormValues = Record<string, unknown>

export type PreviewPhase = 'intake' | 'listing'

/**
 * Called before a user change applies; answering false keeps the old value
 * (the host may apply it later through `set`).
 */
export type FormChangeHook = (
  name: string,
  value: unknown,
  oldValue: unknown,
  set: (name: string, value: unknown) => void,
) => boolean | void

export const fieldType = (field: FormField) => field.type ?? 'text'

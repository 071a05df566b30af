import { computed, reactive, ref, shallowRef, watch } from 'vue'
import { offeredOptions } from './dependsOn'
import {
  buildSections,
  buildTabs,
  firstTabWithError,
  keepSelectedTab,
  type FormTab,
} from './layout'
import type { FormChangeHook, FormField, FormValues, PreviewPhase } from './types'
import { validateField, validateFields } from './validation'
import {
  collectValues,
  copyFormValues,
  initialValues,
  normalizeValue,
  resetAbsentValues,
  sameValue,
} from './values'

export interface FormStateSource {
  fields: () => readonly FormField[]
  initial: () => FormValues | undefined
  readonly: () => boolean
  previewPhase: () => PreviewPhase | undefined
  change: () => FormChangeHook | undefined
  save: () => ((values: FormValues) => unknown) | undefined
  slotSection: () => string | undefined
  extraSections: () => readonly string[]
}

/** Values, errors, sections, tabs and the submit of one `BusinessForm`. */
export function useFormState(source: FormStateSource) {
  const values = reactive<FormValues>(initialValues(source.fields(), source.initial()))
  // What each field started with: the base of dirty tracking and of "old values pass".
  const startValues = shallowRef<FormValues>(copyFormValues({ ...values }))
  // Values that came from the host (or were saved): old data that passes the limits unchanged.
  let givenValues: FormValues = copyFormValues({ ...(source.initial() ?? {}) })
  const errors = ref<Record<string, string>>({})
  const saving = ref(false)
  const selectedTab = ref<string>()
  // Bumped when the change hook refuses a change, so that the control shows the kept value again.
  const revisions = reactive<Record<string, number>>({})

  watch(source.fields, (fields) => {
    const reset = resetAbsentValues(fields, values, source.initial())
    if (reset.length > 0) {
      const next = { ...startValues.value }
      for (const name of reset) next[name] = copyFormValues(values[name])
      startValues.value = next
    }
    // Shown errors are checked again against the new fields: a rule that was lifted
    // (a field no longer required) takes its message away, a gone field its error.
    const next: Record<string, string> = {}
    for (const name of Object.keys(errors.value)) {
      const field = fields.find((candidate) => candidate.name === name)
      const error =
        field && validateField(field, values[name], source.previewPhase(), startOf(field))
      if (error) next[name] = error
    }
    errors.value = next
  })

  const fieldByName = (name: string) => source.fields().find((field) => field.name === name)
  const startOf = (field: FormField) => givenValues[field.name] ?? field.initialValue

  function validateOne(field: FormField): void {
    const error = validateField(field, values[field.name], source.previewPhase(), startOf(field))
    const next = { ...errors.value }
    if (error) next[field.name] = error
    else delete next[field.name]
    errors.value = next
  }

  /** Applies a value without asking the change hook (the hook's setter). */
  function set(name: string, value: unknown): void {
    values[name] = value
    const field = fieldByName(name)
    if (field) validateOne(field)
  }

  /** A change made by the user: the change hook may refuse it. */
  function update(name: string, value: unknown): void {
    const old = values[name]
    if (sameValue(old, value)) return
    if (source.change()?.(name, value, old, set) === false) {
      revisions[name] = (revisions[name] ?? 0) + 1
      return
    }
    set(name, value)
  }

  const isDirty = computed(() =>
    source
      .fields()
      .some(
        (field) =>
          !field.disabled &&
          !sameValue(
            normalizeValue(field, values[field.name]),
            normalizeValue(field, startValues.value[field.name]),
          ),
      ),
  )

  const sections = computed(() => buildSections(source.fields(), values, source.readonly()))
  const tabs = computed<FormTab[]>(() =>
    buildTabs(sections.value, source.slotSection(), source.extraSections()),
  )
  const currentTab = computed(() => keepSelectedTab(tabs.value, selectedTab.value))

  const hasHiddenError = (): boolean =>
    source
      .fields()
      .some(
        (field) =>
          field.hidden &&
          !!validateField(field, values[field.name], source.previewPhase(), startOf(field)),
      )

  function validateAndCollect(): FormValues | undefined {
    const fields = source.fields()
    const starts: FormValues = {}
    for (const field of fields) starts[field.name] = startOf(field)
    errors.value = validateFields(fields, values, source.previewPhase(), starts)
    if (Object.keys(errors.value).length > 0) {
      const tab = firstTabWithError(tabs.value, errors.value)
      if (tab !== undefined) selectedTab.value = tab
      return undefined
    }
    return collectValues(fields, values)
  }

  /** Validates and saves; a submit while one runs does nothing. */
  async function submit(): Promise<boolean> {
    if (saving.value || source.readonly()) return false
    const collected = validateAndCollect()
    if (!collected) return false
    const save = source.save()
    saving.value = true
    try {
      await save?.(collected)
      startValues.value = copyFormValues({ ...values })
      givenValues = copyFormValues({ ...values })
      return true
    } finally {
      saving.value = false
    }
  }

  return {
    values,
    errors,
    saving,
    selectedTab,
    currentTab,
    sections,
    tabs,
    isDirty,
    set,
    update,
    submit,
    validateAndCollect,
    hasHiddenError,
    copyValues: () => copyFormValues({ ...values }),
    currentValue: (name: string) => values[name],
    revisionOf: (name: string) => revisions[name] ?? 0,
    optionsOf: (field: FormField) => offeredOptions(field, values),
  }
}

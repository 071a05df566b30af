import { fieldType, type FormField, type FormValues } from './types'
import { isEmptyValue } from './validation'

export const ACCOUNT_TAB = '账号资料'
const SECTION_SEPARATOR = ' / '

export interface FormSection {
  /** The whole title as given by the fields. */
  title: string
  /** The part before " / ", or empty. */
  parent: string
  /** The part after " / " (the whole title without a parent). */
  name: string
  fields: FormField[]
}

export function splitSection(title: string): { parent: string; name: string } {
  const at = title.indexOf(SECTION_SEPARATOR)
  if (at < 0) return { parent: '', name: title }
  return { parent: title.slice(0, at), name: title.slice(at + SECTION_SEPARATOR.length) }
}

const isChipGroup = (field: FormField) =>
  fieldType(field) === 'checkbox_group' || (!!field.chips && !field.inline)

/** A field that takes a whole row of the grid. */
export function isFullRow(field: FormField, value: unknown, readonly: boolean): boolean {
  const type = fieldType(field)
  if (readonly) {
    return (
      type === 'textarea' || type === 'image' || (type === 'checkbox_group' && !isEmptyValue(value))
    )
  }
  if (type === 'textarea' || type === 'image') return true
  return isChipGroup(field) && !field.inline
}

/** How many of the four grid columns a field spans. */
export function columnSpan(field: FormField, value: unknown, readonly: boolean): 1 | 2 | 4 {
  if (isFullRow(field, value, readonly)) return 4
  const type = fieldType(field)
  if (type === 'multi_select' || type === 'radio' || field.wide) return 2
  return 1
}

/**
 * Visible fields grouped by consecutive equal section titles; within a section
 * the full-row fields follow the others.
 */
export function buildSections(
  fields: readonly FormField[],
  values: FormValues,
  readonly: boolean,
): FormSection[] {
  const sections: FormSection[] = []
  for (const field of fields) {
    if (field.hidden) continue
    const title = field.section ?? ''
    let last = sections[sections.length - 1]
    if (!last || last.title !== title) {
      last = { title, ...splitSection(title), fields: [] }
      sections.push(last)
    }
    last.fields.push(field)
  }
  for (const section of sections) {
    const full = (field: FormField) => isFullRow(field, values[field.name], readonly)
    section.fields = [
      ...section.fields.filter((field) => !full(field)),
      ...section.fields.filter(full),
    ]
  }
  return sections
}

/** The heading of a section: "{parent} / {name}" unless tabs already show the parent. */
export function sectionHeading(section: FormSection, withTabs: boolean): string {
  if (section.parent && !withTabs) return `${section.parent}${SECTION_SEPARATOR}${section.name}`
  return section.name
}

export function errorCountText(count: number): string {
  return count > 0 ? `${count} 项待修正` : ''
}

/** "已填 {filled}/{total}" over the fields that are not disabled, switches or checkboxes. */
export function filledText(fields: readonly FormField[], values: FormValues): string {
  const counted = fields.filter((field) => {
    const type = fieldType(field)
    return !field.disabled && type !== 'switch' && type !== 'checkbox'
  })
  const filled = counted.filter((field) => !isEmptyValue(values[field.name])).length
  return `已填 ${filled}/${counted.length}`
}

export interface FormTab {
  title: string
  /** Sections shown under the tab (none for the slot and extra sections). */
  sections: FormSection[]
  kind: 'fields' | 'slot' | 'extra'
}

/** Tabs by section parent ("账号资料" without one), then the slot section, then extras. */
export function buildTabs(
  sections: readonly FormSection[],
  slotSection: string | undefined,
  extraSections: readonly string[],
): FormTab[] {
  const tabs: FormTab[] = []
  for (const section of sections) {
    const title = section.parent || ACCOUNT_TAB
    let tab = tabs.find((entry) => entry.title === title)
    if (!tab) {
      tab = { title, sections: [], kind: 'fields' }
      tabs.push(tab)
    }
    tab.sections.push(section)
  }
  if (slotSection) tabs.push({ title: slotSection, sections: [], kind: 'slot' })
  for (const title of extraSections) tabs.push({ title, sections: [], kind: 'extra' })
  return tabs
}

/** The names of the fields shown under a tab. */
export function tabFieldNames(tab: FormTab): string[] {
  return tab.sections.flatMap((section) => section.fields.map((field) => field.name))
}

export function tabHasError(tab: FormTab, errors: Record<string, string>): boolean {
  return tabFieldNames(tab).some((name) => !!errors[name])
}

/** The first tab, in tab order, that shows a field with an error. */
export function firstTabWithError(
  tabs: readonly FormTab[],
  errors: Record<string, string>,
): string | undefined {
  return tabs.find((tab) => tabHasError(tab, errors))?.title
}

/** The selected tab, or the first when it no longer exists. */
export function keepSelectedTab(tabs: readonly FormTab[], selected: string | undefined): string {
  if (selected !== undefined && tabs.some((tab) => tab.title === selected)) return selected
  return tabs[0]?.title ?? ''
}

import {
  computed,
  effectScope,
  getCurrentScope,
  isReactive,
  onScopeDispose,
  reactive,
  shallowRef,
  watch,
  watchEffect,
} from 'vue'
import { showErrorToast } from '@/client/http'
import { itemFields, itemLabel } from './display'
import {
  deepCopy,
  fillMissing,
  getPath,
  isEmptyValue,
  sameChoice,
  sameValue,
  setPath,
} from './statePaths'
import type { FilterItem, FilterOption, FilterSchema, FilterState } from './types'

/** Edits within this time reach the search subscribers once. */
export const SEARCH_DEBOUNCE_MS = 300

export interface FilterModelOptions {
  initValues?: FilterState
  state?: FilterState
  onSearch?: (values: FilterState) => void
}

type Listener<T> = (value: T) => void

function listeners<T>() {
  const set = new Set<Listener<T>>()
  return {
    add: (listener: Listener<T>): (() => void) => {
      set.add(listener)
      return () => set.delete(listener)
    },
    emit: (value: T): void => {
      for (const listener of [...set]) listener(value)
    },
  }
}

/**
 * The filter model of a list screen: turns filter definitions into items (cached
 * by key, so options survive a rebuilt definition list) and the edited state into
 * the values object sent as query parameters.
 */
export function createFilterModel(
  definitions: FilterSchema[] | (() => FilterSchema[]),
  options: FilterModelOptions = {},
) {
  const initValues = deepCopy(options.initValues ?? {})
  const state: FilterState = options.state
    ? isReactive(options.state)
      ? options.state
      : reactive(options.state)
    : reactive({})
  fillMissing(state, initValues)

  const changed = listeners<{ item: FilterItem; values: FilterState }>()
  const cleared = listeners<void>()
  const searched = listeners<FilterState>()
  if (options.onSearch) searched.add(options.onSearch)

  const scope = effectScope()
  const cache = new Map<string, FilterItem>()
  const latestSchema = new Map<string, FilterSchema>()
  const items = shallowRef<FilterItem[]>([])

  const isChoice = (schema: FilterSchema) => schema.type === 'select' || schema.type === 'radio'
  // The running loader of each item whose options come from a function.
  const loaders = new Map<string, () => void>()

  /**
   * Keeps the options of a choice item in step with its definition: a list is taken
   * as it is (on every rebuild, so options computed from other data follow at once);
   * a function runs under an observer that calls it again whenever the data it reads
   * changes, or the value of the field it depends on.
   */
  function followOptions(item: FilterItem, schema: FilterSchema): void {
    const source = schema.options
    if (!isChoice(schema) || typeof source !== 'function') {
      loaders.get(item.key)?.()
      loaders.delete(item.key)
      if (isChoice(schema) && Array.isArray(source)) item.options = source as FilterOption[]
      return
    }
    if (loaders.has(item.key)) return
    let generation = 0
    const stop = scope.run(() =>
      watchEffect(() => {
        const current = ++generation
        const schema = latestSchema.get(item.key)!
        if (schema.dependsOn) getPath(state, schema.dependsOn)
        if (typeof schema.options !== 'function') return
        const load = schema.options as () => FilterOption[] | Promise<FilterOption[]>
        const prepare = (list: FilterOption[]) => (schema.after ? schema.after(list) : list)
        let result: FilterOption[] | Promise<FilterOption[]>
        try {
          result = load()
        } catch (error) {
          showErrorToast(error)
          return
        }
        if (!(result instanceof Promise)) {
          item.options = prepare(result)
          return
        }
        item.loading = true
        result
          .then(
            (list) => {
              if (current === generation) item.options = prepare(list)
            },
            (error) => showErrorToast(error),
          )
          .finally(() => {
            if (current === generation) item.loading = false
          })
      }),
    )
    if (stop) loaders.set(item.key, stop)
  }

  /**
   * Drops chosen values that the item's new options no longer hold, as a change of
   * the item (its dependents go too and the search follows). An empty list says
   * nothing yet (its source may still be on its way), so it drops nothing.
   */
  function dropStaleChoice(item: FilterItem): void {
    if (!isChoice(item.schema) || item.loading || item.options.length === 0) return
    const [field] = item.fields
    const value = getPath(state, field)
    if (isEmptyValue(value)) return
    const offered = (v: unknown) => item.options.some((option) => sameChoice(option.value, v))
    if (Array.isArray(value)) {
      const kept = value.filter(offered)
      if (kept.length === value.length) return
      setPath(state, field, kept)
    } else if (offered(value)) return
    else setPath(state, field, undefined)
    change(item)
  }

  scope.run(() =>
    watchEffect(() => {
      const list = typeof definitions === 'function' ? definitions() : definitions
      items.value = list.map((schema) => {
        const fields = itemFields(schema)
        const key = fields.join(',')
        latestSchema.set(key, schema)
        const known = cache.get(key)
        if (known) {
          known.schema = schema
          known.label = itemLabel(schema, fields)
          followOptions(known, schema)
          return known
        }
        const item = reactive<FilterItem>({
          fields,
          key,
          label: itemLabel(schema, fields),
          loading: false,
          options: [],
          schema,
        })
        cache.set(key, item)
        followOptions(item, schema)
        scope.run(() =>
          watch(
            () => [item.options, item.loading],
            () => dropStaleChoice(item),
          ),
        )
        return item
      })
    }),
  )

  function values(): FilterState {
    const copy = deepCopy({ ...state })
    for (const item of items.value)
      for (const field of item.fields)
        if (isEmptyValue(getPath(copy, field))) setPath(copy, field, undefined)
    return copy
  }

  let timer: ReturnType<typeof setTimeout> | undefined
  function search(): void {
    clearTimeout(timer)
    timer = setTimeout(() => {
      timer = undefined
      searched.emit(values())
    }, SEARCH_DEBOUNCE_MS)
  }

  const hasValue = (item: FilterItem) =>
    item.fields.some((field) => !isEmptyValue(getPath(state, field)))

  function blockedBy(item: FilterItem): string | undefined {
    const path = item.schema.dependsOn
    if (!path || !isEmptyValue(getPath(state, path))) return undefined
    return items.value.find((other) => other.fields.includes(path))?.label ?? path
  }

  function clearDependents(item: FilterItem, seen = new Set<string>([item.key])): void {
    for (const other of items.value) {
      const path = other.schema.dependsOn
      if (!path || !item.fields.includes(path) || seen.has(other.key)) continue
      seen.add(other.key)
      for (const field of other.fields) setPath(state, field, undefined)
      clearDependents(other, seen)
    }
  }

  function change(item: FilterItem): void {
    clearDependents(item)
    changed.emit({ item, values: values() })
    search()
  }

  function clearItem(item: FilterItem): void {
    for (const field of item.fields) setPath(state, field, undefined)
    change(item)
  }

  function replaceState(next: FilterState): void {
    for (const key of Object.keys(state)) delete state[key]
    Object.assign(state, next)
  }

  function clearAll(): void {
    replaceState(deepCopy(initValues))
    cleared.emit()
    search()
  }

  function apply(given: FilterState): void {
    replaceState(deepCopy(initValues))
    for (const [path, value] of Object.entries(given)) setPath(state, path, deepCopy(value))
    search()
  }

  const dirty = computed(() =>
    items.value.some((item) =>
      item.fields.some((field) => !sameValue(getPath(state, field), getPath(initValues, field))),
    ),
  )

  function dispose(): void {
    clearTimeout(timer)
    scope.stop()
  }
  if (getCurrentScope()) onScopeDispose(dispose)

  const filterSchames = reactive({
    state,
    items,
    hasValue,
    blockedBy,
    change,
    clearItem,
    clearAll,
    apply,
    dirty,
    search,
  })

  return {
    filterSchames,
    state,
    values,
    search,
    clear: clearAll,
    onChange: changed.add,
    onClear: cleared.add,
    onSearch: searched.add,
    dispose,
  }
}

export type FilterModel = ReturnType<typeof createFilterModel>
export type FilterSchames = FilterModel['filterSchames']

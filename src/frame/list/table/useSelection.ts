import { computed, onBeforeUnmount, ref, watch, type Ref } from 'vue'

export interface SelectionOptions<Row> {
  selection: Ref<Record<string, boolean>>
  /** The visible rows (current page, expanded children included). */
  visibleRows: () => readonly { row: Row; key: string }[]
  isSelectable: (row: Row) => boolean
  /** Loading or in error: no selection request is taken. */
  blocked: () => boolean
  beforeSelect?: () => ((row: Row) => boolean | Promise<boolean>) | undefined
  onError: (error: unknown) => void
}

export type HeaderCheckState = boolean | 'indeterminate'

/**
 * Row selection with an asynchronous veto. A request carries its own generation:
 * any change of rows, blocked state or selection meanwhile abandons it.
 */
export function useSelection<Row>(options: SelectionOptions<Row>) {
  const pending = ref(false)
  let generation = 0

  function abandon(): void {
    generation++
    pending.value = false
  }
  watch([options.visibleRows, options.blocked, options.selection], abandon, { flush: 'sync' })
  onBeforeUnmount(abandon)

  const selectable = computed(() =>
    options.visibleRows().filter((entry) => options.isSelectable(entry.row)),
  )
  const headerState = computed<HeaderCheckState>(() => {
    const entries = selectable.value
    const chosen = entries.filter((entry) => options.selection.value[entry.key]).length
    if (chosen === 0) return false
    return chosen === entries.length ? true : 'indeterminate'
  })
  const headerDisabled = computed(
    () => options.blocked() || pending.value || selectable.value.length === 0,
  )

  async function request(entries: readonly { row: Row; key: string }[], select: boolean) {
    if (pending.value || options.blocked()) return
    const targets = entries.filter(
      (entry) =>
        options.isSelectable(entry.row) && Boolean(options.selection.value[entry.key]) !== select,
    )
    if (targets.length === 0) return
    const current = ++generation
    const veto = select ? options.beforeSelect?.() : undefined
    let accepted = targets
    try {
      if (veto) {
        pending.value = true
        accepted = []
        for (const entry of targets) {
          const allowed = await veto(entry.row)
          if (current !== generation) return
          if (allowed) accepted.push(entry)
        }
      }
      if (current !== generation) return
      const next = { ...options.selection.value }
      for (const entry of accepted) {
        if (select) next[entry.key] = true
        else delete next[entry.key]
      }
      pending.value = false
      options.selection.value = next
    } catch (error) {
      if (current !== generation) return
      pending.value = false
      options.onError(error)
    }
  }

  const toggleAll = (select: boolean) => request(selectable.value, select)
  const toggleRow = (entry: { row: Row; key: string }, select: boolean) => request([entry], select)

  return { pending, headerState, headerDisabled, toggleAll, toggleRow }
}

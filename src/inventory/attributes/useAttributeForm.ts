import { getCurrentScope, onScopeDispose, ref, shallowRef, toValue, watch } from 'vue'
import type { MaybeRefOrGetter, Ref, ShallowRef } from 'vue'
import { showErrorToast } from '@/client/http'
import { useIdentityStore } from '@/client/session'
import { fetchAttributeForm } from '@/inventory/api/attributeForms'
import type { AttributeFormSet } from './types'

export interface AttributeFormLoader {
  data: ShallowRef<AttributeFormSet | null>
  loading: Ref<boolean>
  load: () => Promise<void>
}

interface KnownDesign {
  text: string
  set: AttributeFormSet
}
// The designs read in this session, by game: a form opened again (the next account of an
// entry) is drawn at once with the last one while it is read afresh.
const knownDesigns = new WeakMap<object, Map<string, KnownDesign>>()

function designsOf(owner: object): Map<string, KnownDesign> {
  let designs = knownDesigns.get(owner)
  if (!designs) knownDesigns.set(owner, (designs = new Map<string, KnownDesign>()))
  return designs
}

/**
 * The attribute design of the selected game. Switching games clears it at once;
 * an answer for an earlier game (or after the owner went away) is dropped. A design read
 * before in this session shows at once and is replaced only when the fresh one differs.
 */
export function useAttributeForm(
  gameId: MaybeRefOrGetter<string | undefined | null>,
  enabled: MaybeRefOrGetter<boolean> = true,
): AttributeFormLoader {
  const data = shallowRef<AttributeFormSet | null>(null)
  const loading = ref(false)
  const identity = useIdentityStore()
  let sequence = 0

  async function load(): Promise<void> {
    const id = toValue(gameId)
    if (!id || !toValue(enabled)) return
    const mine = ++sequence
    loading.value = true
    try {
      if (!identity.can('attributes.view') && !identity.can('account.create')) return
      const designs = designsOf(identity)
      const known = designs.get(id)
      if (known && !data.value) {
        data.value = known.set
        loading.value = false
      }
      // The request layer shows no toast here: only the newest load reports its error.
      const set = await fetchAttributeForm(id, { ignoreToast: true })
      const text = JSON.stringify(set)
      const same = known?.text === text
      if (!same) designs.set(id, { text, set })
      if (mine === sequence && !(same && data.value === known.set)) data.value = set
    } catch (error) {
      if (mine === sequence) showErrorToast(error)
    } finally {
      if (mine === sequence) loading.value = false
    }
  }

  watch(
    () => [toValue(gameId), toValue(enabled)] as const,
    () => {
      sequence++
      data.value = null
      loading.value = false
      void load()
    },
    { immediate: true },
  )

  if (getCurrentScope()) onScopeDispose(() => sequence++)

  return { data, loading, load }
}

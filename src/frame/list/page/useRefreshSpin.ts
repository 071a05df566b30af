import { onBeforeUnmount, ref, watch, type Ref } from 'vue'

/** A refresh that ends sooner still spins this long, so that it is seen. */
export const MIN_SPIN_MS = 400

/** Spins while `loading`, and at least MIN_SPIN_MS from the start of each spin. */
export function useRefreshSpin(loading: () => boolean): Ref<boolean> {
  const spinning = ref(false)
  let startedAt = 0
  let timer: ReturnType<typeof setTimeout> | undefined

  watch(
    loading,
    (isLoading) => {
      clearTimeout(timer)
      if (isLoading) {
        if (!spinning.value) startedAt = Date.now()
        spinning.value = true
        return
      }
      if (!spinning.value) return
      const left = MIN_SPIN_MS - (Date.now() - startedAt)
      if (left <= 0) spinning.value = false
      else timer = setTimeout(() => (spinning.value = false), left)
    },
    { immediate: true },
  )
  onBeforeUnmount(() => clearTimeout(timer))
  return spinning
}

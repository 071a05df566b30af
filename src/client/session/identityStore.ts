import { defineStore } from 'pinia'
import { computed, ref, shallowRef } from 'vue'
import { showErrorToast } from '@/client/http'
import { fetchIdentity } from './api'
import { emptyIdentity, workspaceOf, type Identity } from './identity'
import {
  can as identityCan,
  canEdit as identityCanEdit,
  roleLabel,
  type OwnedRecord,
  type PermissionKey,
} from './permissions'

/** The signed-in identity that every screen reads. */
export const useIdentityStore = defineStore('identity', () => {
  const identity = shallowRef<Identity>(emptyIdentity())
  // Raised by every reset: a read that started before it is dropped when it answers.
  const generation = ref(0)

  const workspace = computed(() => workspaceOf(identity.value))
  const label = computed(() => roleLabel(identity.value))

  function can(key: PermissionKey): boolean {
    return identityCan(identity.value, key)
  }

  function canEdit(record: OwnedRecord, key: PermissionKey = 'account.edit'): boolean {
    return identityCanEdit(identity.value, record, key)
  }

  function setIdentity(next: Identity): void {
    identity.value = next
  }

  async function loadIdentity(): Promise<void> {
    const started = generation.value
    try {
      const next = await fetchIdentity()
      if (started === generation.value) identity.value = next
    } catch (error) {
      showErrorToast(error)
    }
  }

  function reset(): void {
    generation.value++
    identity.value = emptyIdentity()
  }

  return {
    identity,
    generation,
    workspace,
    roleLabel: label,
    can,
    canEdit,
    setIdentity,
    loadIdentity,
    reset,
  }
})

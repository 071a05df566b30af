import { defineStore } from 'pinia'
import { ref } from 'vue'

/** Whether the account entry is open; shared by the frame's entry, its page and the inventory. */
export const useAccountEntry = defineStore('accountEntry', () => {
  const visible = ref(false)
  function open(): void {
    visible.value = true
  }
  return { visible, open }
})

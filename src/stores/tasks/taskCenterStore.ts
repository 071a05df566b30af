import { defineStore } from 'pinia'
import { ref } from 'vue'
import { countActiveTasks } from '@/stores/api/platformTasks'

export type TaskView = 'active' | 'all' | 'scheduled'

/** The task center every screen shares: whether its sheet is shown, what it shows, the count. */
export const useTaskCenterStore = defineStore('taskCenter', () => {
  const open = ref(false)
  const view = ref<TaskView>('active')
  const keyword = ref('')
  /** Grows with every request to open the task center. */
  const openSeq = ref(0)
  /** The number of active tasks. */
  const active = ref(0)

  /** Opens the task center; a keyword shows every task unless a view is given. */
  function openTaskCenter(options: { keyword?: string; view?: TaskView } = {}): void {
    keyword.value = options.keyword?.trim() ?? ''
    view.value = options.view ?? (keyword.value ? 'all' : 'active')
    openSeq.value++
    open.value = true
  }

  async function refreshActive(): Promise<void> {
    try {
      active.value = await countActiveTasks()
    } catch {
      // The previous count stays.
    }
  }

  return { open, view, keyword, openSeq, active, openTaskCenter, refreshActive }
})

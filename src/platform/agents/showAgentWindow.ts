import { ref, type Ref } from 'vue'
import { notify } from '@/ui'
import { showAgentWindow } from '@/platform/api/agents'

/** Asking the online login machine to show its window, with the busy flag of its button. */
export function useShowAgentWindow(deviceName: () => string): {
  showing: Ref<boolean>
  showWindow: () => Promise<void>
} {
  const showing = ref(false)
  async function showWindow(): Promise<void> {
    const name = deviceName()
    showing.value = true
    try {
      await showAgentWindow()
      notify.success(`已通知「${name}」显示登录机窗口`)
    } catch {
      // The request layer has shown the error.
    } finally {
      showing.value = false
    }
  }
  return { showing, showWindow }
}

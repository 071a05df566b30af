import { http } from '@/client/http'

/** The login machine a workspace last had online. */
export interface AgentInfo {
  online: boolean
  deviceName: string
  userName: string
  version: string
  /** Since when it is online. */
  checkedInAt: string
  /** Its last contact with the service. */
  lastSeenAt: string
}

/**
 * The login machine's status. `agent` is null while no machine ever came online; `required`
 * (tenant) tells that platform tasks wait for it, `queued` (platform) that a catalogue
 * synchronisation waits for it.
 */
export interface AgentStatus {
  agent: AgentInfo | null
  required?: boolean
  queued?: boolean
}

// The status is polled: its failures show in the button, never as a toast.
export function fetchTenantAgent(): Promise<AgentStatus> {
  return http.get<AgentStatus>('/agents/current', { ignoreToast: true })
}

export function fetchPlatformAgent(): Promise<AgentStatus> {
  return http.get<AgentStatus>('/saas/platform-agent', { ignoreToast: true })
}

/** Asks the workspace's online machine to bring its window forward. */
export async function showAgentWindow(): Promise<void> {
  await http.post('/agents/current/show')
}

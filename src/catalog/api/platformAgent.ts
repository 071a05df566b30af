// The operator's login machine is read by one reader, shared with the header's status button;
// it never raises an error toast (a failed read only changes what the caller shows).
export { fetchPlatformAgent as readPlatformAgent } from '@/platform/api/agents'
export type { AgentInfo, AgentStatus } from '@/platform/api/agents'

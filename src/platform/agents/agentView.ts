import type { Workspace } from '@/client/session'
import { readableDate } from '@/frame/list/tableText'
import type { AgentStatus } from '@/platform/api/agents'

/** What the status store knows at a moment. */
export interface AgentState {
  status: AgentStatus | null
  checking: boolean
  failed: boolean
}

export interface AgentDetail {
  label: string
  value: string
}

/** The login machine as the header button shows it. */
export interface AgentView {
  name: string
  state: string
  online: boolean
  /** Why the missing machine matters; empty when it does not. */
  warning: string
  details: AgentDetail[]
  /** Shown instead of the details when there is no machine to describe. */
  message: string
}

export function agentName(workspace: Workspace): string {
  return workspace === 'platform' ? '平台登录机' : '登录机'
}

function stateText({ status, checking }: AgentState): string {
  if (status) {
    if (!status.agent) return '未上线'
    return status.agent.online ? '在线' : '离线'
  }
  return checking ? '读取中' : '未知'
}

function warningText(workspace: Workspace, status: AgentStatus | null): string {
  if (!status || status.agent?.online) return ''
  if (workspace === 'platform') {
    const text = '平台同步任务排队等待平台登录机上线后执行'
    return status.queued ? `${text}，游戏目录同步已排队` : text
  }
  return status.required ? '平台任务等待登录机上线后执行' : ''
}

function orDash(text: string | undefined): string {
  return text ? text : '-'
}

export function agentView(workspace: Workspace, state: AgentState): AgentView {
  const name = agentName(workspace)
  const agent = state.status?.agent ?? null
  const details: AgentDetail[] = []
  let message = ''
  if (agent) {
    details.push({ label: '设备', value: orDash(agent.deviceName) })
    details.push({ label: '使用人', value: orDash(agent.userName) })
    if (agent.version) details.push({ label: '版本', value: agent.version })
    details.push(
      agent.online
        ? { label: '上线时间', value: readableDate(agent.checkedInAt) }
        : { label: '上次在线', value: readableDate(agent.lastSeenAt) },
    )
  } else if (state.status) {
    message = `尚未有${name}上线`
  } else if (state.checking) {
    message = `正在读取${name}状态`
  } else if (state.failed) {
    message = `未能读取${name}状态，可点右上角刷新`
  }
  return {
    name,
    state: stateText(state),
    online: agent?.online === true,
    warning: warningText(workspace, state.status),
    details,
    message,
  }
}

import { describe, expect, it } from 'vitest'
import type { Workspace } from '@/client/session'
import { readableDate } from '@/frame/list/tableText'
import type { AgentInfo, AgentStatus } from '@/platform/api/agents'
import { agentView, type AgentState } from './agentView'

const CHECKED_IN = '2026-03-02T08:00:00Z'
const LAST_SEEN = '2026-03-01T18:30:00Z'
const machine = (online: boolean, more: Partial<AgentInfo> = {}): AgentInfo => ({
  online,
  deviceName: 'PC-01',
  userName: '小王',
  version: '2.1.0',
  checkedInAt: CHECKED_IN,
  lastSeenAt: LAST_SEEN,
  ...more,
})
const answered = (status: AgentStatus): AgentState => ({ status, checking: false, failed: false })
const CHECKING: AgentState = { status: null, checking: true, failed: false }
const FAILED: AgentState = { status: null, checking: false, failed: true }
const IDLE: AgentState = { status: null, checking: false, failed: false }

const PLATFORM_WAIT = '平台同步任务排队等待平台登录机上线后执行'

describe('login machine state as the header button shows it', () => {
  it.each<[string, Workspace, AgentState, string, string]>([
    ['tenant, online', 'tenant', answered({ agent: machine(true), required: true }), '在线', ''],
    [
      'tenant, offline, tasks wait',
      'tenant',
      answered({ agent: machine(false), required: true }),
      '离线',
      '平台任务等待登录机上线后执行',
    ],
    ['tenant, offline, nothing waits', 'tenant', answered({ agent: machine(false) }), '离线', ''],
    [
      'tenant, never online, tasks wait',
      'tenant',
      answered({ agent: null, required: true }),
      '未上线',
      '平台任务等待登录机上线后执行',
    ],
    ['tenant, reading', 'tenant', CHECKING, '读取中', ''],
    ['tenant, read failed', 'tenant', FAILED, '未知', ''],
    [
      'platform, online, queued',
      'platform',
      answered({ agent: machine(true), queued: true }),
      '在线',
      '',
    ],
    [
      'platform, offline',
      'platform',
      answered({ agent: machine(false), queued: false }),
      '离线',
      PLATFORM_WAIT,
    ],
    [
      'platform, never online, catalogue queued',
      'platform',
      answered({ agent: null, queued: true }),
      '未上线',
      `${PLATFORM_WAIT}，游戏目录同步已排队`,
    ],
    ['platform, not read yet', 'platform', IDLE, '未知', ''],
  ])('%s', (_name, workspace, state, text, warning) => {
    const view = agentView(workspace, state)
    expect(view.state).toBe(text)
    expect(view.warning).toBe(warning)
  })

  it.each<[string, Workspace, AgentState, [string, string][], string]>([
    [
      'an online machine: since when it is online',
      'tenant',
      answered({ agent: machine(true) }),
      [
        ['设备', 'PC-01'],
        ['使用人', '小王'],
        ['版本', '2.1.0'],
        ['上线时间', readableDate(CHECKED_IN)],
      ],
      '',
    ],
    [
      'an offline machine without user or version: its last contact',
      'platform',
      answered({ agent: machine(false, { userName: '', version: '' }) }),
      [
        ['设备', 'PC-01'],
        ['使用人', '-'],
        ['上次在线', readableDate(LAST_SEEN)],
      ],
      '',
    ],
    ['no machine yet (tenant)', 'tenant', answered({ agent: null }), [], '尚未有登录机上线'],
    [
      'no machine yet (platform)',
      'platform',
      answered({ agent: null }),
      [],
      '尚未有平台登录机上线',
    ],
    ['a first read running', 'platform', CHECKING, [], '正在读取平台登录机状态'],
    ['a failed read', 'tenant', FAILED, [], '未能读取登录机状态，可点右上角刷新'],
  ])('details: %s', (_name, workspace, state, details, message) => {
    const view = agentView(workspace, state)
    expect(view.details.map((row) => [row.label, row.value])).toEqual(details)
    expect(view.message).toBe(message)
  })

  it('names the machine after the workspace', () => {
    expect(agentView('tenant', IDLE).name).toBe('登录机')
    expect(agentView('platform', IDLE).name).toBe('平台登录机')
  })
})

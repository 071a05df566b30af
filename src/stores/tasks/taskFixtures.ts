import type { PlatformTask, TaskItem } from '@/stores/api/platformTasks'

/** A task item with plain defaults; tests set what they look at. */
export function taskItem(part: Partial<TaskItem> = {}): TaskItem {
  return {
    taskId: 's1',
    accountId: 'a1',
    number: 'N001',
    gameId: 'g1',
    gameName: '王者',
    loginAccount: 'player',
    accountTypeName: 'QQ',
    channelId: 'c1',
    channelName: '螃蟹·一号店',
    listingId: null,
    listing: null,
    status: '排队',
    message: '',
    reason: null,
    relist: null,
    externalId: null,
    failures: [],
    reissuedBy: null,
    updatedAt: '2026-12-18T01:00:00Z',
    ...part,
  }
}

/** A single-store task with plain defaults. */
export function platformTask(part: Partial<PlatformTask> = {}): PlatformTask {
  return {
    id: 't1',
    code: 'T001',
    version: 1,
    type: '上架',
    status: '排队',
    channelName: '螃蟹·一号店',
    channels: [
      {
        taskId: 's1',
        channelId: 'c1',
        channelName: '螃蟹·一号店',
        status: '排队',
        counts: {},
        waitingLogin: false,
      },
    ],
    counts: { 排队: 1 },
    items: [taskItem()],
    accountTotal: 1,
    pendingAuth: 0,
    waitingLoginStores: [],
    scheduledAt: null,
    nextRunAt: null,
    reissuedBy: null,
    reissuedAt: null,
    createdBy: 'clerk',
    createdAt: '2026-12-18T01:00:00Z',
    finishedAt: null,
    error: '',
    ...part,
  }
}

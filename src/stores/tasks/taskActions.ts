import { notify } from '@/ui'
import { openConfirmDialog } from '@/frame/list'
import { steerTask, type PlatformTask, type TaskDetail } from '@/stores/api/platformTasks'
import { SYNC_ACCOUNTS, scheduleTime } from './taskText'

/** Asks before cancelling the task's unfinished items (or stopping a store's goods read). */
export function confirmCancelTask(task: PlatformTask, done: (detail: TaskDetail) => void): void {
  openConfirmDialog({
    title: `取消${task.channelName}${task.type}任务？`,
    content:
      task.type === SYNC_ACCOUNTS
        ? '当前批次处理完后停止，已新建和关联的账号保留'
        : '排队、等待平台和待人工的明细将取消；尚未在平台生成商品的上架记录会撤下',
    destructive: true,
    confirmText: '取消',
    cancelText: '返回',
    onConfirm: async () => {
      const detail = await steerTask(task.id, 'cancel')
      notify.success('已取消')
      done(detail)
    },
  })
}

/** Asks before dropping a scheduled listing. */
export function confirmCancelSchedule(
  task: PlatformTask,
  now: number,
  done: (detail: TaskDetail) => void,
): void {
  openConfirmDialog({
    title: `取消${task.channelName}预约上架？`,
    content: `预约 ${scheduleTime(task.scheduledAt, now)} 的上架不再执行，店铺记录撤下`,
    destructive: true,
    confirmText: '取消预约',
    cancelText: '返回',
    onConfirm: async () => {
      const detail = await steerTask(task.id, 'cancel')
      notify.success('已取消预约')
      done(detail)
    },
  })
}

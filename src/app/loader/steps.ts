/** The bootstrap steps the loader shows, in order; progress 0–4 counts finished ones. */
export const BOOTSTRAP_STEPS = [
  '验证登录状态',
  '同步角色与权限',
  '加载权限菜单',
  '注册页面路由',
] as const

/** Each step stays this long once it is no longer waiting. */
export const STEP_DWELL_MS = 200

export type StepMark = 'waiting' | 'in-progress' | 'done' | 'pending'

/**
 * The mark of step `index` while the loader stands at step `current`: earlier
 * steps are done, later ones pending; the current one waits until the progress
 * has passed it and is in progress during its dwell.
 */
export function stepMark(index: number, current: number, progress: number): StepMark {
  if (index < current) return 'done'
  if (index > current) return 'pending'
  return progress > index ? 'in-progress' : 'waiting'
}

import type { FormField } from '@/inventory/form'
import { ACTION_FALLBACK_EFFECT, actionInfo } from '@/inventory/accounts/types'

/** The reason-type actions `AccountActionDialog` collects a body for. */
export const REASON_ACTIONS = [
  'mark-problem',
  'restore',
  'void',
  'void-restore',
  'recovery-complete',
  'recovery-return',
] as const
export type ReasonAction = (typeof REASON_ACTIONS)[number]

export function isReasonAction(key: string): key is ReasonAction {
  return (REASON_ACTIONS as readonly string[]).includes(key)
}

const reasonField = (label: string, required: boolean, maxLength?: number): FormField => ({
  name: 'reason',
  label,
  type: 'textarea',
  required,
  ...(maxLength !== undefined && { maxLength }),
})

/** The fields of an action's dialog; each writes the key of the action's body. */
export function actionFields(action: ReasonAction): FormField[] {
  switch (action) {
    case 'recovery-complete':
      return []
    case 'recovery-return':
      return [reasonField('说明', false, 500)]
    case 'mark-problem':
      return [reasonField('问题号理由', true, 500)]
    case 'void':
      return [reasonField('作废理由', true, 500)]
    case 'void-restore':
      return [reasonField('恢复原因', true)]
    default:
      return [reasonField('操作原因', true)]
  }
}

/** Title, submit label and description of an action's dialog. */
export function actionTexts(action: string): { title: string; description: string } {
  const info = actionInfo(action)
  return { title: info.title, description: info.effect ?? ACTION_FALLBACK_EFFECT }
}

/** The notice shown when an action on one account succeeded. */
export const ACTION_DONE: Readonly<Record<ReasonAction, string>> = {
  'mark-problem': '已标记为问题号',
  restore: '已恢复正常',
  void: '已作废账号',
  'void-restore': '已恢复，账号为正常、待上架',
  'recovery-complete': '已完成回收',
  'recovery-return': '已退还号主',
}

/** The request body from the collected values: the reason trimmed, when the action has one. */
export function actionBody(action: ReasonAction, values: Record<string, unknown>) {
  if (action === 'recovery-complete') return {}
  return { reason: typeof values.reason === 'string' ? values.reason.trim() : '' }
}

import { describe, expect, it } from 'vitest'
import { actionBody, actionFields, actionTexts, isReasonAction } from './actionFields'

describe('reason-type action dialogs', () => {
  it.each([
    ['mark-problem', '问题号理由', true, 500],
    ['void', '作废理由', true, 500],
    ['restore', '操作原因', true, undefined],
    ['void-restore', '恢复原因', true, undefined],
    ['recovery-return', '说明', false, 500],
  ] as const)('%s asks for "%s"', (action, label, required, maxLength) => {
    const [field, ...rest] = actionFields(action)
    expect(rest).toEqual([])
    expect(field).toMatchObject({ name: 'reason', label, type: 'textarea', required })
    expect(field.maxLength).toBe(maxLength)
  })

  it('completes a recovery without fields and with an empty body', () => {
    expect(actionFields('recovery-complete')).toEqual([])
    expect(actionBody('recovery-complete', { reason: 'x' })).toEqual({})
    expect(actionBody('void', { reason: '  重复录入 ' })).toEqual({ reason: '重复录入' })
  })

  it('titles by the action and falls back to the generic description', () => {
    expect(actionTexts('restore')).toEqual({
      title: '恢复正常',
      description: '填写原因，操作会保留在账号历史中',
    })
    expect(actionTexts('recovery-complete').description).toBe('回收单改为已完成，账号可以上架')
    expect(isReasonAction('sell')).toBe(false)
  })
})

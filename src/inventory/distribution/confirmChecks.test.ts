import { describe, expect, it } from 'vitest'
import type { DistributeAnswer, DistributionCheck } from '@/inventory/accounts/types'
import {
  distributionOutcome,
  leadText,
  listChoiceError,
  localInputValue,
  relistModesFor,
  type ListChoice,
} from './confirmChecks'

const NOW = new Date(2026, 11, 18, 10, 0).getTime()
const MIN = 60_000
const inMinutes = (minutes: number) => localInputValue(NOW + minutes * MIN)

const CHECK: DistributionCheck = {
  items: [
    { storeId: 'ok', original: { code: 'P1' } },
    { storeId: 'bad', problems: [{ accountId: 'a', reason: '缺标题' }] },
  ],
  failures: [],
}
const choice = (more: Partial<ListChoice>): ListChoice => ({
  selected: ['ok'],
  scheduledAt: null,
  relistModes: {},
  ...more,
})

describe('push confirmation', () => {
  it.each([
    ['no store', choice({ selected: [] }), CHECK, '请至少选择一个店铺'],
    [
      'a ticked store lacks data',
      choice({ selected: ['ok', 'bad'] }),
      CHECK,
      '资料不全，请先补齐或取消勾选资料不全的店铺',
    ],
    [
      'an account cannot be pushed',
      choice({}),
      { items: [], failures: [{ reason: '已售出' }] },
      '资料不全，请先补齐或取消勾选资料不全的店铺',
    ],
    ['no check answer yet', choice({ selected: ['bad'] }), null, null],
    ['immediate', choice({}), CHECK, null],
    ['unreadable time', choice({ scheduledAt: '' }), CHECK, '请选择预约时间'],
    ['lead minus the tolerance', choice({ scheduledAt: inMinutes(119) }), CHECK, null],
    [
      'earlier than the lead',
      choice({ scheduledAt: inMinutes(118) }),
      CHECK,
      '预约时间最早为 2 小时后',
    ],
    ['seven days', choice({ scheduledAt: inMinutes(7 * 1440 - 1) }), CHECK, null],
    [
      'beyond seven days',
      choice({ scheduledAt: inMinutes(7 * 1440 + 1) }),
      CHECK,
      '预约时间最晚为 7 天内',
    ],
  ] as const)('%s', (_case, chosen, check, error) => {
    expect(listChoiceError(chosen, check as DistributionCheck | null, 120, NOW)).toBe(error)
  })

  it('writes the lead in hours when whole, else in minutes', () => {
    expect([leadText(120), leadText(90), leadText(30)]).toEqual(['2 小时', '90 分钟', '30 分钟'])
  })

  it("takes the user's push mode, else the earlier product when the check offers one", () => {
    const chosen = choice({ selected: ['ok', 'bad', 'x'], relistModes: { bad: 'original' } })
    expect(relistModesFor(chosen, CHECK)).toEqual({ ok: 'original', bad: 'original', x: 'new' })
    expect(relistModesFor(choice({ relistModes: { ok: 'new' } }), CHECK)).toEqual({ ok: 'new' })
  })
})

describe('distribution report', () => {
  const answer = (more: Partial<DistributeAnswer>): DistributeAnswer => ({
    failures: [],
    tasks: [],
    ...more,
  })
  it.each([
    [
      'failures, whole and partial',
      answer({
        failures: [
          { number: 'A1', reason: '已售出' },
          { number: '', reason: '账号不存在', partial: false },
          { number: 'A3', reason: '盼之：缺卖家手机', partial: true },
        ],
        tasks: [{ total: 4 }],
      }),
      null,
      {
        kind: 'failures',
        title: '2 个账号未处理，1 个账号部分店铺未上架',
        lines: ['已生成任务，共 4 条明细', 'A1：已售出', '—：账号不存在', 'A3：盼之：缺卖家手机'],
      },
    ],
    [
      'only partial failures, no task',
      answer({ failures: [{ number: 'A3', reason: '缺图', partial: true }] }),
      null,
      { kind: 'failures', title: '1 个账号部分店铺未上架', lines: ['A3：缺图'] },
    ],
    [
      'tasks',
      answer({ tasks: [{ total: 6 }] }),
      null,
      { kind: 'tasks', text: '已生成上架任务，共 6 条明细' },
    ],
    [
      'scheduled',
      answer({ tasks: [{ total: 2 }] }),
      new Date(2026, 11, 18, 21, 5).getTime(),
      { kind: 'tasks', text: '已预约 12-18 21:05 上架，共 2 条明细' },
    ],
    ['no task', answer({}), null, { kind: 'done', text: '上架完成' }],
  ] as const)('%s', (_case, given, scheduledAt, outcome) => {
    expect(distributionOutcome(given, '上架', scheduledAt, NOW)).toEqual(outcome)
  })
})

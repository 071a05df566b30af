import { afterEach, describe, expect, it } from 'vitest'
import { cleanup, render, screen } from '@testing-library/vue'
import userEvent from '@testing-library/user-event'
import type { GroupListItem } from './groupList'
import StoreGroupList from './StoreGroupList.vue'

afterEach(cleanup)

const item = (
  id: string,
  channelCode: string,
  more: Partial<GroupListItem> = {},
): GroupListItem => ({
  id,
  name: `店${id}`,
  channelCode,
  channelName: channelCode === 'pangxie' ? '螃蟹' : '盼之',
  accountType: 'merchant',
  ...more,
})

const ITEMS = [
  item('1', 'panzhi', { externalUserId: 'u1', extra: '备注' }),
  item('2', 'pangxie', { accountType: 'personal' }),
  item('3', 'panzhi', { disabled: true, badge: { label: '已停用', tone: 'muted' } }),
  item('4', 'pangxie'),
]

describe('grouped store list', () => {
  it('keeps each platform together and describes the rows', () => {
    render(StoreGroupList, { props: { items: ITEMS } })
    const rows = screen.getAllByRole('listitem')
    expect(rows.map((row) => row.textContent?.match(/店\d/)?.[0])).toEqual([
      '店1',
      '店3',
      '店2',
      '店4',
    ])
    expect(rows[0]!.textContent).toContain('店铺 ID u1')
    expect(rows[0]!.textContent).toContain('盼之 · 企业 · 备注')
    expect(rows[2]!.textContent).toContain('螃蟹 · 个人')
    expect(rows[1]!.textContent).toContain('已停用')
  })

  it('gives the selection back in input order and never ticks a disabled row', async () => {
    const user = userEvent.setup()
    const { emitted, rerender } = render(StoreGroupList, {
      props: { items: ITEMS, selectable: true, selected: ['4'] },
    })
    await user.click(screen.getByRole('checkbox', { name: '店2' }))
    expect(emitted()['update:selected']!.at(-1)).toEqual([['2', '4']])
    await rerender({ items: ITEMS, selectable: true, selected: ['2', '4'] })
    await user.click(screen.getByRole('checkbox', { name: '店1' }))
    expect(emitted()['update:selected']!.at(-1)).toEqual([['1', '2', '4']])
    expect(screen.getByRole('checkbox', { name: '店3' }).hasAttribute('disabled')).toBe(true)
  })
})

import { describe, expect, it } from 'vitest'
import {
  countText,
  groupByPurpose,
  moveForward,
  planBatch,
  slotOf,
  showsUploadTile,
  visibleSlots,
  type ScreenshotImage,
} from './slots'

const image = (id: string, purpose: string): ScreenshotImage => ({
  id,
  purpose,
  label: slotOf(purpose)?.label ?? purpose,
  picture: null,
})

describe('which slots show', () => {
  it.each([
    [true, [], 8],
    [false, [], 0],
    [false, [image('1', 'wallet'), image('2', 'attribute')], 1],
  ])('editable %s with %j shows %i slots', (editable, images, count) => {
    expect(visibleSlots(images, editable)).toHaveLength(count)
  })

  it('puts the custom slot after the others', () => {
    expect(visibleSlots([], true).at(-1)?.label).toBe('自定义截图')
  })
})

describe('slot header count and upload tile', () => {
  it.each([
    ['product_detail', 1, '', true],
    ['product_detail', 2, '2 张', true],
    ['game', 0, '', true],
    ['game', 1, '1 张', true],
    ['cover', 0, '', true],
    ['cover', 1, '', false],
  ])('%s holding %i: "%s", upload tile %s', (purpose, count, text, upload) => {
    const slot = slotOf(purpose)!
    expect(countText(slot, count)).toBe(text)
    expect(showsUploadTile(slot, count)).toBe(upload)
  })
})

describe('a batch of files on a slot', () => {
  const cover = slotOf('cover')!
  const details = slotOf('product_detail')!
  const present = [image('c1', 'cover'), image('d1', 'product_detail')]

  it.each([
    ['an empty one-picture slot keeps the last file', cover, [], { kind: 'add', pictures: ['c'] }],
    [
      'a filled one-picture slot replaces its picture with the last file',
      cover,
      present,
      { kind: 'replace', target: present[0], picture: 'c' },
    ],
    [
      'a many-picture slot takes every file',
      details,
      present,
      { kind: 'add', pictures: ['a', 'b', 'c'] },
    ],
  ])('%s', (_name, slot, current, plan) => {
    expect(planBatch(slot, current, ['a', 'b', 'c'])).toEqual(plan)
  })

  it('does nothing without pictures', () => {
    expect(planBatch(cover, present, [])).toEqual({ kind: 'none' })
  })
})

describe('moving a picture forward', () => {
  const purposes: Record<string, string> = {
    d1: 'product_detail',
    w: 'wallet',
    a: 'attribute',
    d2: 'product_detail',
    d3: 'product_detail',
  }
  const purposeOf = (id: string) => purposes[id]
  const order = ['d1', 'w', 'a', 'd2', 'd3']

  it.each([
    ['the second swaps with the first across other purposes', 'd2', ['d2', 'w', 'a', 'd1', 'd3']],
    ['the third swaps with the second', 'd3', ['d1', 'w', 'a', 'd3', 'd2']],
    ['the first of its purpose stays', 'd1', null],
    ['the only one of its purpose stays', 'w', null],
    ['an unknown picture stays', 'x', null],
  ])('%s', (_name, id, next) => {
    expect(moveForward(order, id, purposeOf)).toEqual(next)
  })
})

describe('received phone pictures', () => {
  it('groups by purpose in the order of the first picture, keeping order inside a group', () => {
    const items = [
      { purpose: 'game', data: '1' },
      { purpose: 'cover', data: '2' },
      { purpose: 'game', data: '3' },
    ]
    expect([...groupByPurpose(items)]).toEqual([
      ['game', [items[0], items[2]]],
      ['cover', [items[1]]],
    ])
  })
})

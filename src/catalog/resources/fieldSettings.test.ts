import { describe, expect, it } from 'vitest'
import { gameFieldSettings, withRequired, withVendor, withVisible } from './fieldSettings'

const defaults = gameFieldSettings(null)

describe('fixed field settings', () => {
  it('start from the game, with a required field always shown and never-required ones never required', () => {
    const settings = gameFieldSettings({
      fieldSettings: {
        uid: { required: true, visible: false },
        negotiable: { required: true },
        notes: { visible: false },
      },
    })
    expect(Object.keys(settings)).toHaveLength(17)
    expect(settings.uid).toEqual({ required: true, visible: true })
    expect(settings.negotiable).toEqual({ required: false, visible: true })
    expect(settings.notes).toEqual({ required: false, visible: false })
    expect(settings.password).toEqual({ required: true, visible: true })
  })

  it('couple the ticks: 显示 is locked while required, 入库必填 shows, unticking it keeps 显示', () => {
    expect(withVisible(defaults, 'password', false).password).toEqual({
      required: true,
      visible: true,
    })
    const optional = withRequired(defaults, 'password', false)
    expect(optional.password).toEqual({ required: false, visible: true })
    const hidden = withVisible(optional, 'password', false)
    expect(withRequired(hidden, 'password', true).password).toEqual({
      required: true,
      visible: true,
    })
    expect(withRequired(defaults, 'rebindAt', true)).toBe(defaults)
  })

  it.each([
    ['网易', '', { required: true, visible: true }],
    [' 网易 ', '网', { required: true, visible: true }],
    ['米哈游', '网易', { required: false, visible: true }],
  ])('vendor %s after %s gives the uid %o', (vendor, previous, uid) => {
    const hiddenUid = withVisible(defaults, 'uid', false)
    const start = previous === '网易' ? withVendor(hiddenUid, previous, '') : hiddenUid
    expect(withVendor(start, vendor, previous).uid).toEqual(uid)
  })

  it('leaves the settings alone when the vendor never was nor becomes 网易', () => {
    const hiddenUid = withVisible(defaults, 'uid', false)
    expect(withVendor(hiddenUid, '米哈游', '米')).toBe(hiddenUid)
  })
})

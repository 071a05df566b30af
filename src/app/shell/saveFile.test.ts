import { describe, expect, it } from 'vitest'
import { safeFileName } from './saveFile'

describe('safeFileName', () => {
  it.each([
    ['账号库存.xlsx', '账号库存.xlsx'],
    ['../../etc/passwd', 'passwd'],
    ['C:\\Users\\a\\库存.xlsx', '库存.xlsx'],
    ['a\u0000b\nc.xlsx', 'abc.xlsx'],
    ['库存:12?.xlsx', '库存12.xlsx'],
    ['..', '导出文件'],
    ['dir/', '导出文件'],
    ['   ', '导出文件'],
  ])('%j → %j', (name, expected) => {
    expect(safeFileName(name)).toBe(expected)
  })
})

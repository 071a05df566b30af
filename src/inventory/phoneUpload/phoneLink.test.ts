import { describe, expect, it } from 'vitest'
import { phoneLink } from './phoneLink'

const page = (address: string) => new URL(address)

describe('phone link', () => {
  it.each([
    [
      'a served page keeps its origin',
      'https://shop.example.com/accounts',
      [],
      'https://shop.example.com/m/upload/t1',
    ],
    [
      'a served page ignores network addresses',
      'http://192.168.1.9:8787/x',
      ['10.0.0.2'],
      'http://192.168.1.9:8787/m/upload/t1',
    ],
    [
      'localhost takes the first network address with the page port',
      'http://localhost:5173/',
      ['192.168.1.5', '10.0.0.2'],
      'http://192.168.1.5:5173/m/upload/t1',
    ],
    [
      '127.0.0.1 without a port',
      'https://127.0.0.1/',
      ['192.168.1.5'],
      'https://192.168.1.5/m/upload/t1',
    ],
    [
      '[::1] is a local page too',
      'http://[::1]:8787/',
      ['192.168.1.5'],
      'http://192.168.1.5:8787/m/upload/t1',
    ],
    [
      'an address with its own port gets the page port',
      'http://localhost:8787/',
      ['192.168.1.5:9000'],
      'http://192.168.1.5:8787/m/upload/t1',
    ],
    [
      'a bracketed IPv6 address with a port',
      'http://localhost:8787/',
      ['[fe80::1]:80'],
      'http://[fe80::1]:8787/m/upload/t1',
    ],
    [
      'a bare IPv6 address is bracketed',
      'http://localhost:8787/',
      ['fe80::1'],
      'http://[fe80::1]:8787/m/upload/t1',
    ],
    [
      'a whole origin as address',
      'http://localhost:8787/',
      ['https://lan.example.com:8443/'],
      'http://lan.example.com:8787/m/upload/t1',
    ],
    [
      'empty entries are skipped',
      'http://localhost:8787/',
      ['', '192.168.1.5'],
      'http://192.168.1.5:8787/m/upload/t1',
    ],
  ])('%s', (_name, address, lanHosts, url) => {
    expect(phoneLink(page(address), 't1', lanHosts)).toEqual({ url })
  })

  it.each([
    ['http://localhost:5173/', 'localhost'],
    ['http://127.0.0.1:8787/', '127.0.0.1'],
    ['http://[::1]:8787/', '[::1]'],
  ])('warns on %s without network addresses', (address, host) => {
    expect(phoneLink(page(address), 't1', [])).toEqual({
      url: `${page(address).origin}/m/upload/t1`,
      warning: `当前用 ${host} 打开，手机扫码打不开；请用电脑的局域网 IP 或正式域名打开工作台再扫码`,
    })
  })
})

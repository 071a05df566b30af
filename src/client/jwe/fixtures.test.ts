import { existsSync, readFileSync, writeFileSync } from 'node:fs'
import { describe, expect, it } from 'vitest'
import { JWE_FIXTURES, openWithTestKey, testJweKey } from '@/test/jwe'
import { sealWithKey, type SealPath } from './index'

// The service's tests open these bodies with its own cryptography; they are made by
// this sealing code. payload.json holds exactly the sealed JSON text (no newline).
// LX_WRITE_JWE_FIXTURES=1 writes them anew.
const write = process.env.LX_WRITE_JWE_FIXTURES === '1'
const payloadFile = `${JWE_FIXTURES}payload.json`
const payload = {
  username: '测试用户',
  password: '密码-pass-1234',
  rememberAccount: true,
  client: 'web',
}

describe('sealed-body fixtures', () => {
  it.each<SealPath>(['platform', 'software'])(
    'sealed-%s.jwe opens to payload.json',
    async (path) => {
      const file = `${JWE_FIXTURES}sealed-${path}.jwe`
      if (write) {
        writeFileSync(payloadFile, JSON.stringify(payload))
        writeFileSync(file, await sealWithKey(testJweKey(), payload, { path }))
      }
      expect(existsSync(file), `${file} is missing; run with LX_WRITE_JWE_FIXTURES=1`).toBe(true)
      const sealed = readFileSync(file, 'utf8')
      expect(sealed).not.toMatch(/\s/)
      const opened = await openWithTestKey(sealed)
      expect(opened.header).toMatchObject({ alg: 'RSA-OAEP-256', enc: 'A256GCM', kid: 'test-key' })
      expect(opened.plaintext).toBe(readFileSync(payloadFile, 'utf8'))
    },
  )
})

import { jsonResponse, mockFetch, type FetchCall } from './fetch'
import { openWithTestKey, testPublicJwk } from './jwe'

/** A JSON body, or a function of the call that answers a response. */
type Answer = unknown

/** A stand-in service answering `METHOD /path` (without /api/v1) from a table. */
export function fakeService(answers: Record<string, Answer>) {
  const table: Record<string, Answer> = {
    'GET /common/jwe/public_keys': { keys: [testPublicJwk()] },
    'GET /auth/status': { ok: true },
    ...answers,
  }
  const mock = mockFetch((call) => {
    const path = call.url.replace(/^\/api\/v1/, '').split('?')[0]
    const key = `${call.init.method ?? 'GET'} ${path}`
    if (!(key in table)) return jsonResponse({ code: 'NOT_FOUND', message: '不存在' }, 404)
    const answer = table[key]
    return typeof answer === 'function' ? answer(call) : jsonResponse(answer)
  })

  function callsTo(method: string, path: string): FetchCall[] {
    return mock.calls.filter(
      (call) => call.init.method === method && call.url.replace(/^\/api\/v1/, '') === path,
    )
  }

  return {
    ...mock,
    callsTo,
    /** The JSON body of each call, opened when sealed. */
    async bodies(method: string, path: string): Promise<unknown[]> {
      return Promise.all(
        callsTo(method, path).map(async (call) => {
          const body = call.init.body as string
          const type = new Headers(call.init.headers).get('Content-Type')
          return type === 'application/jose'
            ? (await openWithTestKey(body)).payload
            : (JSON.parse(body) as unknown)
        }),
      )
    },
  }
}

import type { Page, Response } from '@playwright/test'

/** A GET of the inventory list. */
export function isListCall(response: Response): boolean {
  const url = new URL(response.url())
  return url.pathname === '/api/v1/game-accounts' && response.request().method() === 'GET'
}

/** Runs `act` and hands back the query and answer of the inventory page it made the screen load. */
export async function listAfter<Answer>(
  page: Page,
  act: () => Promise<unknown>,
  expectQuery: (query: URLSearchParams) => boolean = () => true,
): Promise<{ query: URLSearchParams; answer: Answer }> {
  const waiting = page.waitForResponse(
    (response) => isListCall(response) && expectQuery(new URL(response.url()).searchParams),
  )
  await act()
  const response = await waiting
  return {
    query: new URL(response.url()).searchParams,
    answer: (await response.json()) as Answer,
  }
}

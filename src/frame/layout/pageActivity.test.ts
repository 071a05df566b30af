import { expect, it } from 'vitest'
import { defineComponent, h, nextTick, ref } from 'vue'
import { mount } from '@vue/test-utils'
import {
  createPageCache,
  PAGE_CACHE_OUTSIDE_FRAME,
  providePageCache,
  usePageCache,
} from './pageCache'
import { cachedPageHolder, useDialogSubmission } from './pageActivity'

function dialogOnPage(path: string) {
  const cache = createPageCache()
  cache.state.activePath = path
  let dialog!: ReturnType<typeof useDialogSubmission>
  const open = ref(true)
  const Dialog = defineComponent(() => {
    dialog = useDialogSubmission(open)
    return () => null
  })
  const Frame = defineComponent(() => {
    providePageCache(cache)
    return () => h(cachedPageHolder(path, 0), null, () => h(Dialog))
  })
  mount(Frame)
  return { cache, dialog, open }
}

it('shows a page dialog only while its page is active', async () => {
  const { cache, dialog } = dialogOnPage('/accounts')
  expect(dialog.shown.value).toBe(true)
  cache.state.activePath = '/stores'
  await nextTick()
  expect(dialog.shown.value).toBe(false)
})

it('holds the frame and the dialog while a submit runs, once at a time', async () => {
  const { cache, dialog, open } = dialogOnPage('/accounts')
  let finish!: () => void
  const first = dialog.submit(
    () => new Promise<string>((resolve) => (finish = () => resolve('ok'))),
  )
  expect(cache.state.pending).toBe(1)
  expect(await dialog.submit(async () => 'second')).toBeUndefined()
  expect(dialog.close()).toBe(false)
  expect(open.value).toBe(true)
  finish()
  expect(await first).toBe('ok')
  expect(cache.state.pending).toBe(0)
  expect(dialog.close()).toBe(true)
  expect(open.value).toBe(false)
})

it('refuses the page cache outside the frame', () => {
  const Lost = defineComponent(() => {
    usePageCache()
    return () => null
  })
  expect(() => mount(Lost)).toThrow(PAGE_CACHE_OUTSIDE_FRAME)
})

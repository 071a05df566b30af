import type { Directive } from 'vue'
import { invoke, isDesktopShell } from '@/app/shell'

// Presses on these keep their own meaning and never move the window.
const CONTROL_SELECTOR = [
  'button',
  'a',
  'input',
  'select',
  'textarea',
  'label',
  'summary',
  '[contenteditable]:not([contenteditable="false"])',
  '[role="button"]',
  '[role="link"]',
  '[role="checkbox"]',
  '[role="radio"]',
  '[role="switch"]',
  '[role="tab"]',
  '[role="menuitem"]',
  '[role="option"]',
  '[role="combobox"]',
  '[role="textbox"]',
  '[role="slider"]',
  '[tabindex]:not([tabindex="-1"])',
  '[data-no-drag]',
].join(',')

/** Whether a press on `target` inside the handle `handle` belongs to the handle itself. */
export function isOnHandle(handle: Element, target: EventTarget | null): boolean {
  if (!(target instanceof Element) || !handle.contains(target)) return false
  for (let node: Element | null = target; node && node !== handle; node = node.parentElement) {
    if (node.matches(CONTROL_SELECTOR)) return false
  }
  return true
}

async function toggleMaximize(): Promise<void> {
  // In compact mode the window is not maximisable and a double-click does nothing.
  if ((await invoke('window.isMaximizable')) !== true) return
  await invoke('window.toggleMaximize')
}

/**
 * Handles a press on a drag handle: the primary button starts moving the window,
 * its second click in a row toggles maximisation.
 */
export function onDragHandlePress(handle: Element, event: MouseEvent): void {
  if (event.button !== 0 || !isOnHandle(handle, event.target)) return
  if (event.detail === 2) {
    toggleMaximize().catch(() => {})
    return
  }
  // The window manager takes over the pointer; the press must not start a selection.
  event.preventDefault()
  invoke('window.startDragging').catch(() => {})
}

const listeners = new WeakMap<HTMLElement, (event: MouseEvent) => void>()

/** `v-drag-handle`: marks an element whose background moves the desktop window. */
export const vDragHandle: Directive<HTMLElement> = {
  mounted(el) {
    if (!isDesktopShell()) return
    const listener = (event: MouseEvent) => onDragHandlePress(el, event)
    listeners.set(el, listener)
    el.addEventListener('mousedown', listener)
    el.dataset.dragHandle = ''
  },
  unmounted(el) {
    const listener = listeners.get(el)
    if (listener) el.removeEventListener('mousedown', listener)
    listeners.delete(el)
  },
}

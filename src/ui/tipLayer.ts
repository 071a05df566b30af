import { computePosition, flip, offset, shift } from '@floating-ui/dom'
import type { ObjectDirective } from 'vue'
import { TOOLTIP_DELAY_MS } from './tooltip'

/**
 * One tooltip for many elements: `v-tip="text"` marks an element, and a single layer shows
 * the text when the pointer rests on it or it takes the focus. Long lists use it instead of
 * a tooltip component per cell; an empty text shows nothing. With `.overflow` the text shows
 * only while the element's own text does not fit.
 */
export const vTip: ObjectDirective<HTMLElement, string | null | undefined> = {
  mounted(element, binding) {
    mark(element, binding.value)
    if (binding.modifiers.overflow) element.dataset.tipOverflow = ''
    listen()
  },
  updated(element, binding) {
    mark(element, binding.value)
    if (element === shownOn && !element.dataset.tip) hide()
    else if (element === shownOn && layer) layer.textContent = element.dataset.tip ?? ''
  },
  beforeUnmount(element) {
    if (element === shownOn || element === pending) hide()
  },
}

const LAYER_ID = 'lx-tip-layer'
const LAYER_CLASSES =
  'pointer-events-none fixed top-0 left-0 z-50 max-w-xs rounded-md bg-ink px-2.5 py-1.5 text-xs leading-relaxed whitespace-pre-line text-white shadow-md'

let listening = false
let layer: HTMLElement | undefined
let shownOn: HTMLElement | undefined
let pending: HTMLElement | undefined
let timer: ReturnType<typeof setTimeout> | undefined

function mark(element: HTMLElement, text: string | null | undefined): void {
  if (text) element.dataset.tip = text
  else delete element.dataset.tip
}

function tipTarget(event: Event): HTMLElement | undefined {
  const target = event.target
  if (!(target instanceof Element)) return undefined
  const element = target.closest<HTMLElement>('[data-tip]')
  return element?.dataset.tip ? element : undefined
}

function listen(): void {
  if (listening) return
  listening = true
  document.addEventListener('pointerover', (event) => schedule(tipTarget(event)), true)
  document.addEventListener('focusin', (event) => schedule(tipTarget(event)), true)
  document.addEventListener(
    'pointerout',
    (event) => {
      const on = shownOn ?? pending
      const to = event.relatedTarget
      if (on && !(to instanceof Node && on.contains(to))) hide()
    },
    true,
  )
  document.addEventListener('focusout', hide, true)
  document.addEventListener('pointerdown', hide, true)
  document.addEventListener('scroll', hide, true)
  document.addEventListener(
    'keydown',
    (event) => {
      if (event.key === 'Escape' && shownOn) hide()
    },
    true,
  )
}

function schedule(element: HTMLElement | undefined): void {
  if (!element || element === shownOn || element === pending) return
  hide()
  pending = element
  timer = setTimeout(() => show(element), TOOLTIP_DELAY_MS)
}

function ensureLayer(): HTMLElement {
  if (layer?.isConnected) return layer
  layer = document.createElement('div')
  layer.id = LAYER_ID
  layer.setAttribute('role', 'tooltip')
  layer.className = LAYER_CLASSES
  layer.hidden = true
  document.body.append(layer)
  return layer
}

function show(element: HTMLElement): void {
  pending = undefined
  timer = undefined
  if (!element.isConnected || !element.dataset.tip) return
  if (element.dataset.tipOverflow !== undefined && !overflows(element)) return
  const tip = ensureLayer()
  tip.textContent = element.dataset.tip
  tip.hidden = false
  shownOn = element
  element.setAttribute('aria-describedby', LAYER_ID)
  void computePosition(element, tip, {
    placement: 'top',
    strategy: 'fixed',
    middleware: [offset(6), flip(), shift({ padding: 8 })],
  }).then(({ x, y }) => {
    if (shownOn === element)
      tip.style.transform = `translate(${Math.round(x)}px, ${Math.round(y)}px)`
  })
}

function overflows(element: HTMLElement): boolean {
  return element.scrollWidth > element.clientWidth || element.scrollHeight > element.clientHeight
}

function hide(): void {
  clearTimeout(timer)
  timer = undefined
  pending = undefined
  if (shownOn?.getAttribute('aria-describedby') === LAYER_ID)
    shownOn.removeAttribute('aria-describedby')
  shownOn = undefined
  if (layer) layer.hidden = true
}

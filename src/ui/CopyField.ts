import { h, type FunctionalComponent } from 'vue'
import { copyText } from './clipboard'
import { notify } from './toast'

export interface CopyFieldProps {
  content?: string | number | null
  /** What is copied when it differs from what is shown. */
  copyText?: string
  /** The copy button shows only while the pointer is over the field (or it has the focus). */
  hoverOnly?: boolean
  successMessage?: string
}

const CopyIcon = () =>
  h(
    'svg',
    {
      viewBox: '0 0 16 16',
      class: 'size-3.5',
      fill: 'none',
      stroke: 'currentColor',
      'aria-hidden': 'true',
    },
    [
      h('rect', { x: 5.5, y: 5.5, width: 8, height: 8, rx: 1.5 }),
      h('path', { d: 'M10.5 3.5v-1a1 1 0 0 0-1-1h-6a1 1 0 0 0-1 1v6a1 1 0 0 0 1 1h1' }),
    ],
  )

async function copy(text: string, successMessage: string): Promise<void> {
  try {
    await copyText(text)
    notify.success(successMessage)
  } catch {
    notify.error('复制失败')
  }
}

/**
 * A value with a button that copies it ("—" when empty, then nothing to copy). Stateless, so
 * long lists can show one in many cells cheaply.
 */
const CopyField: FunctionalComponent<CopyFieldProps> = (props) => {
  const empty = props.content === null || props.content === undefined || props.content === ''
  const shown = empty ? '—' : String(props.content)
  const text = props.copyText ?? (empty ? '' : shown)
  return h('span', { class: 'group inline-flex max-w-full min-w-0 items-center gap-1' }, [
    h('span', { class: 'truncate' }, shown),
    text === ''
      ? null
      : h(
          'button',
          {
            type: 'button',
            'aria-label': '复制',
            class: [
              'shrink-0 rounded p-0.5 text-muted hover:bg-brand-50 hover:text-brand-600 focus-visible:opacity-100',
              props.hoverOnly && 'opacity-0 group-hover:opacity-100',
            ],
            onClick: (event: Event) => {
              event.stopPropagation()
              void copy(text, props.successMessage ?? '已复制')
            },
          },
          [h(CopyIcon)],
        ),
  ])
}
CopyField.props = {
  content: { type: [String, Number], default: null },
  copyText: { type: String, default: undefined },
  hoverOnly: Boolean,
  successMessage: { type: String, default: '已复制' },
}

export default CopyField

export const GENERIC_ERROR_TEXT = '请求失败，请稍后重试'

// CJK Unified Ideographs Extension A through the Unified Ideographs block.
const CJK_IDEOGRAPH = /[\u3400-\u9fff]/

function messageOf(error: unknown): string {
  if (typeof error === 'string') return error
  if (typeof error === 'object' && error !== null && 'message' in error) {
    const { message } = error
    return typeof message === 'string' ? message : ''
  }
  return ''
}

/**
 * The text shown to the user for an error: the service's own message when it is
 * Chinese, else a generic text (English or technical messages are never shown).
 */
export function errorDisplayText(error: unknown): string {
  const message = messageOf(error)
  return CJK_IDEOGRAPH.test(message) ? message : GENERIC_ERROR_TEXT
}

import { invoke, isDesktopShell } from './bridge'

const FORBIDDEN = new Set('\\/:*?"<>|')

function allowed(char: string): boolean {
  const code = char.charCodeAt(0)
  return code >= 0x20 && code !== 0x7f && !FORBIDDEN.has(char)
}

/**
 * The base name a file is saved under: whatever came before the last separator is dropped, then
 * separators, control characters and the characters file systems refuse; `fallback` when nothing
 * usable is left (or only dots).
 */
export function safeFileName(name: string, fallback = '导出文件'): string {
  const base = name.split(/[\\/]/).pop() ?? ''
  const cleaned = [...base].filter(allowed).join('').trim()
  return cleaned && !/^\.+$/.test(cleaned) ? cleaned : fallback
}

function bytesOf(base64: string): Uint8Array<ArrayBuffer> {
  const text = atob(base64)
  const bytes = new Uint8Array(text.length)
  for (let i = 0; i < text.length; i++) bytes[i] = text.charCodeAt(i)
  return bytes
}

/**
 * Saves a file the service answered in base64. The desktop program asks where with its own save
 * dialog and writes it there; the web edition hands it to the browser as a download. Resolves
 * false when the user cancelled the save dialog; rejects with the shell's error text otherwise.
 */
export async function saveBase64File(
  fileName: string,
  base64: string,
  mimeType = 'application/octet-stream',
): Promise<boolean> {
  const name = safeFileName(fileName)
  if (isDesktopShell()) {
    const answer = await invoke('dialog.saveFile', { fileName: name, data: base64 })
    return answer !== null && answer !== undefined
  }
  const url = URL.createObjectURL(new Blob([bytesOf(base64)], { type: mimeType }))
  try {
    const link = document.createElement('a')
    link.href = url
    link.download = name
    link.rel = 'noopener'
    document.body.appendChild(link)
    link.click()
    link.remove()
  } finally {
    setTimeout(() => URL.revokeObjectURL(url), 0)
  }
  return true
}

// Saving a file through the desktop program's own save dialog, driven with xdotool.
import { execFile } from 'node:child_process'
import { mkdir, readFile, readdir, writeFile } from 'node:fs/promises'
import path from 'node:path'
import { promisify } from 'node:util'
import { afterAll, beforeAll, describe, expect, it } from 'vitest'
import { ScratchHome, WebDriver, driveDesktop, sleep, waitFor } from './harness'

const run = promisify(execFile)
const dialogTitle = '保存文件'

let home: ScratchHome
let downloads: string
let driver: WebDriver
let stopDriver: (() => Promise<void>) | undefined

type Answer = { value: unknown } | { error: string }

/** Asks the shell to save `data` (base64) under `fileName`; the answer is collected by `answer`. */
async function startSave(fileName: string, data: string): Promise<void> {
  await driver.execute(
    `window.__lxSave = undefined;
     window.__LX_SHELL__.invoke('dialog.saveFile', { fileName: arguments[0], data: arguments[1] })
       .then((value) => { window.__lxSave = { value } },
             (error) => { window.__lxSave = { error: error.message } });`,
    [fileName, data],
  )
}

async function answer(timeoutMs = 10_000): Promise<Answer> {
  return waitFor('the answer to dialog.saveFile', timeoutMs, async () => {
    const value = await driver.execute<Answer | null>('return window.__lxSave ?? null')
    return value ?? undefined
  })
}

/** The save dialogs on screen (found by their title). */
async function visibleDialogs(): Promise<string[]> {
  const found = await run('xdotool', [
    'search',
    '--onlyvisible',
    '--name',
    `^${dialogTitle}$`,
  ]).catch(() => ({ stdout: '' }))
  return found.stdout.split('\n').filter(Boolean)
}

/** The visible windows larger than GTK's one-pixel helper windows. */
async function visibleWindows(): Promise<string[]> {
  const { stdout } = await run('xdotool', ['search', '--onlyvisible', '--name', ''])
  const found: string[] = []
  for (const id of stdout.split('\n').filter(Boolean)) {
    const geometry = await run('xdotool', ['getwindowgeometry', id])
    if (!/Geometry: 1x1\b/.test(geometry.stdout)) found.push(id)
  }
  return found
}

/** Waits for the save dialog, gives it the keyboard and runs the xdotool `commands`; its id. */
async function inDialog(...commands: string[][]): Promise<string> {
  const [id] = await waitFor('the save dialog', 15_000, async () => {
    const ids = await visibleDialogs()
    return ids.length > 0 ? ids : undefined
  })
  // The dialog fills its folder view asynchronously; keys sent before that may be lost.
  await sleep(500)
  await run('xdotool', ['windowfocus', '--sync', id])
  for (const command of commands) await run('xdotool', command)
  return id
}

beforeAll(async () => {
  if (!process.env.DISPLAY) throw new Error('no X display: run the desktop tests under xvfb-run')
  home = await ScratchHome.create()
  downloads = path.join(home.dir, 'Downloads')
  await mkdir(downloads)
  await mkdir(path.join(home.dir, 'config'), { recursive: true })
  await writeFile(
    path.join(home.dir, 'config', 'user-dirs.dirs'),
    `XDG_DOWNLOAD_DIR="${downloads}"\n`,
  )
  ;({ driver, stop: stopDriver } = await driveDesktop(home))
  await waitFor('the shell bridge', 15_000, async () =>
    (await driver.execute<boolean>('return !!window.__LX_SHELL__')) ? true : undefined,
  )
})

afterAll(async () => {
  await stopDriver?.()
  await home?.remove()
})

describe('dialog.saveFile', () => {
  // Every byte value, so that nothing is lost to a text encoding on the way.
  const bytes = Buffer.from(Array.from({ length: 256 }, (_, i) => i))

  it('offers the base name in the download folder and writes the bytes there', async () => {
    await startSave('../../etc/账目\n2024.bin', bytes.toString('base64'))
    await inDialog(['key', 'Return'])
    const saved = path.join(downloads, '账目2024.bin')
    expect(await answer()).toEqual({ value: { path: saved } })
    expect(await readFile(saved)).toEqual(bytes)
  })

  it('writes to the path typed into the dialog', async () => {
    const target = path.join(home.dir, 'typed.bin')
    await startSave('ignored.bin', bytes.toString('base64'))
    await inDialog(['key', 'ctrl+a'], ['type', '--delay', '20', target], ['key', 'Return'])
    expect(await answer()).toEqual({ value: { path: target } })
    expect(await readFile(target)).toEqual(bytes)
  })

  it('asks before replacing an existing file', async () => {
    const target = path.join(downloads, 'existing.bin')
    await writeFile(target, 'old')
    await startSave('existing.bin', bytes.toString('base64'))
    const before = await visibleWindows()
    const dialog = await inDialog(['key', 'Return'])
    // A question on top of the dialog; until it is answered nothing is written.
    const [question] = await waitFor('the question whether to replace', 10_000, async () => {
      const added = (await visibleWindows()).filter((id) => id !== dialog && !before.includes(id))
      return added.length > 0 ? added : undefined
    })
    expect(await driver.execute('return window.__lxSave ?? null')).toBeNull()
    expect(await readFile(target, 'utf8')).toBe('old')
    // "Replace" is the question's default answer.
    await run('xdotool', ['windowfocus', '--sync', question])
    await sleep(300)
    await run('xdotool', ['key', 'Return'])
    expect(await answer()).toEqual({ value: { path: target } })
    expect(await readFile(target)).toEqual(bytes)
  })

  it('answers the reason when the file cannot be written', async () => {
    // No file can be created in /proc, whoever runs the test.
    await startSave('x.bin', bytes.toString('base64'))
    await inDialog(
      ['key', 'ctrl+a'],
      ['type', '--delay', '20', '/proc/lx-save.bin'],
      ['key', 'Return'],
    )
    expect(await answer()).toEqual({
      error: expect.stringMatching(/^保存文件失败：.*lx-save\.bin/),
    })
  })

  it('answers null when the dialog is cancelled, and refuses a second one meanwhile', async () => {
    const before = await readdir(downloads)
    await startSave('cancelled.bin', bytes.toString('base64'))
    await inDialog()
    // One save dialog at a time.
    const second = await driver.executeAsync<string>(
      `const done = arguments[arguments.length - 1];
       window.__LX_SHELL__.invoke('dialog.saveFile', { fileName: 'b.bin', data: '' })
         .then(() => done('answered'), (error) => done(error.message));`,
    )
    expect(second).toBe('保存文件失败：另一个保存对话框尚未关闭')
    await inDialog(['key', 'Escape'])
    expect(await answer()).toEqual({ value: null })
    expect(await readdir(downloads)).toEqual(before)
  })

  it('refuses malformed data before opening a dialog', async () => {
    await startSave('bad.bin', 'not base64!')
    expect(await answer()).toEqual({ error: '保存文件失败：文件内容不是有效的 base64 编码' })
    expect(await visibleDialogs()).toEqual([])
  })
})

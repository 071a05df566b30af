import { describe, expect, it } from 'vitest'
import {
  fitPicture,
  MAX_PICTURE_BYTES,
  PICTURE_CONVERSION_FAILED,
  PICTURE_TOO_LARGE,
  pictureFiles,
  preparePicture,
  scaledSize,
} from './picture'

describe('picture preparation', () => {
  it('scales re-encoded pictures to a longest edge of 2560', () => {
    expect(scaledSize(3000, 1000)).toEqual({ width: 2560, height: 853 })
    expect(scaledSize(1000, 4000)).toEqual({ width: 640, height: 2560 })
    expect(scaledSize(800, 600)).toEqual({ width: 800, height: 600 })
  })

  it('sends accepted formats within the size limit unchanged', async () => {
    const file = new File([new Uint8Array([1, 2, 3])], 'a.jpg', { type: 'image/jpeg' })
    expect(await preparePicture(file)).toEqual({ data: 'AQID', mimeType: 'image/jpeg' })
  })

  it('takes only image files from a drop or paste', () => {
    const files = [
      new File([], 'a.png', { type: 'image/png' }),
      new File([], 'a.txt', { type: 'text/plain' }),
    ]
    expect(pictureFiles(files).map((file) => file.name)).toEqual(['a.png'])
  })
})

describe('re-encoding within the size limit', () => {
  const over = MAX_PICTURE_BYTES + 1
  // Input size, encoded bytes per quality → output size and qualities tried, or the failure.
  it.each([
    ['small enough at 0.88', [800, 600], { 0.88: 1000 }, [800, 600], [0.88], 1000],
    ['a wide picture is scaled', [3000, 1000], { 0.88: 1000 }, [2560, 853], [0.88], 1000],
    ['a tall picture is scaled', [3000, 4000], { 0.88: 1000 }, [1920, 2560], [0.88], 1000],
    [
      'too large at 0.88, fits at 0.7',
      [6000, 4000],
      { 0.88: over, 0.7: MAX_PICTURE_BYTES },
      [2560, 1707],
      [0.88, 0.7],
      MAX_PICTURE_BYTES,
    ],
    [
      'too large at both qualities',
      [6000, 4000],
      { 0.88: over, 0.7: over },
      [2560, 1707],
      [0.88, 0.7],
      PICTURE_TOO_LARGE,
    ],
  ] as const)('%s', async (_name, [width, height], bytes, [outWidth, outHeight], tried, result) => {
    const calls: [number, number, number][] = []
    const outcome = fitPicture(width, height, async (size, quality) => {
      calls.push([size.width, size.height, quality])
      return new Blob([new Uint8Array((bytes as Record<number, number>)[quality]!)])
    })
    if (typeof result === 'string') await expect(outcome).rejects.toThrow(result)
    else expect((await outcome).size).toBe(result)
    expect(calls).toEqual(tried.map((quality) => [outWidth, outHeight, quality]))
  })

  it('reports a failing encoder as a conversion failure', async () => {
    await expect(fitPicture(10, 10, () => Promise.reject(new Error('x')))).rejects.toThrow(
      PICTURE_CONVERSION_FAILED,
    )
  })
})

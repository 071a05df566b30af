import { describe, expect, it } from 'vitest'
import { pictureFiles, preparePicture, scaledSize } from './picture'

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

import type { InjectionKey } from 'vue'
import type { PreparedPicture } from './picture'

/**
 * Where the pictures of an account are read and stored. The screenshot resource of the
 * service provides it; without one, picture fields show their ids and offer no upload.
 */
export interface PictureStore {
  /** The content of one picture of an account. */
  fetch(accountId: string, pictureId: string): Promise<PreparedPicture>
  /** Stores a prepared picture under a purpose; answers its id. */
  upload(accountId: string, picture: PreparedPicture, purpose: string): Promise<{ id: string }>
}

export const PICTURE_STORE: InjectionKey<PictureStore> = Symbol('picture-store')

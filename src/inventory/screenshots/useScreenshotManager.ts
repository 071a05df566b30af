import { computed, reactive, ref, watch, type ComputedRef } from 'vue'
import { confirmDelete } from '@/frame/list'
import { notify } from '@/ui/toast'
import {
  deleteScreenshot,
  fetchScreenshot,
  orderScreenshots,
  uploadScreenshot,
} from '@/inventory/api/screenshots'
import type { ScreenshotReference } from '@/inventory/accounts/types'
import type { PreparedPicture } from '@/inventory/form/picture'
import {
  moveForward,
  purposeLabel,
  slotOf,
  type PurposedPicture,
  type ScreenshotImage,
} from './slots'

/** What the slots do with pictures: on the service for an account, or on a local list. */
export interface ScreenshotOperations {
  add(purpose: string, pictures: PreparedPicture[]): Promise<void> | void
  replace(image: ScreenshotImage, picture: PreparedPicture): Promise<void> | void
  remove(image: ScreenshotImage): Promise<void> | void
  move(image: ScreenshotImage): Promise<void> | void
}

export interface ScreenshotManager extends ScreenshotOperations {
  images: ComputedRef<ScreenshotImage[]>
}

export interface ScreenshotManagerOptions {
  accountId: () => string
  /** Every picture reference of the account, in its stored order. */
  references: () => readonly ScreenshotReference[]
  /** Reads the account again; called after every change, also a failed one. */
  reload: () => unknown
}

/** The pictures of an existing account: every change goes to the service at once. */
export function useScreenshotManager(options: ScreenshotManagerOptions): ScreenshotManager {
  const cache = reactive(new Map<string, PreparedPicture>())
  const loading = new Set<string>()

  async function load(accountId: string, id: string): Promise<void> {
    if (cache.has(id) || loading.has(id)) return
    loading.add(id)
    try {
      const picture = await fetchScreenshot(accountId, id)
      if (accountId === options.accountId()) cache.set(id, picture)
    } catch {
      // Forgotten, so that the next showing tries again.
    } finally {
      loading.delete(id)
    }
  }

  const labelled = () => options.references().filter((item) => purposeLabel(item.purpose))

  watch(options.accountId, () => cache.clear())
  watch(
    [options.accountId, options.references],
    ([accountId]) => labelled().forEach((item) => void load(accountId, item.id)),
    { immediate: true },
  )

  const images = computed<ScreenshotImage[]>(() =>
    labelled().map((item) => ({
      id: item.id,
      purpose: item.purpose,
      label: purposeLabel(item.purpose)!,
      picture: cache.get(item.id) ?? null,
    })),
  )

  async function reloadAfter(work: () => Promise<void>): Promise<void> {
    try {
      await work()
    } finally {
      await options.reload()
    }
  }

  async function upload(accountId: string, purpose: string, picture: PreparedPicture) {
    const { id } = await uploadScreenshot(accountId, {
      data: picture.data,
      mimeType: picture.mimeType,
      purpose,
    })
    cache.set(id, { data: picture.data, mimeType: picture.mimeType })
    return id
  }

  const allIds = () => options.references().map((item) => item.id)

  return {
    images,
    add: (purpose, pictures) =>
      reloadAfter(async () => {
        const accountId = options.accountId()
        for (const picture of pictures) await upload(accountId, purpose, picture)
      }),
    replace: (image, picture) =>
      reloadAfter(async () => {
        const accountId = options.accountId()
        if (!slotOf(image.purpose)?.many) {
          await upload(accountId, image.purpose, picture)
          return
        }
        const order = allIds()
        const id = await upload(accountId, image.purpose, picture)
        await deleteScreenshot(accountId, image.id)
        await orderScreenshots(
          accountId,
          order.map((item) => (item === image.id ? id : item)),
        )
      }),
    remove: (image) => {
      const accountId = options.accountId()
      confirmDelete({
        title: '删除截图',
        content: `确认删除这张${image.label}？删除后无法恢复`,
        okText: '确认删除',
        onDelete: async () => {
          await deleteScreenshot(accountId, image.id)
          notify.success('图片已删除')
          await options.reload()
        },
      })
    },
    move: async (image) => {
      const purposes = new Map(options.references().map((item) => [item.id, item.purpose]))
      const order = moveForward(allIds(), image.id, (id) => purposes.get(id))
      if (!order) return
      await reloadAfter(() => orderScreenshots(options.accountId(), order))
    },
  }
}

/** A picture of an account that does not exist yet. */
interface LocalPicture extends PurposedPicture {
  id: string
}

export interface LocalScreenshots extends ScreenshotManager {
  /** The pictures to store once the account is saved, in their order. */
  pendingImages: ComputedRef<PurposedPicture[]>
  clear(): void
}

let localSequence = 0

/** The pictures chosen while creating an account: kept in a local list until it is saved. */
export function useLocalScreenshots(): LocalScreenshots {
  const list = ref<LocalPicture[]>([])
  const local = (purpose: string, picture: PreparedPicture): LocalPicture => ({
    id: `local-${++localSequence}`,
    purpose,
    data: picture.data,
    mimeType: picture.mimeType,
  })

  const images = computed<ScreenshotImage[]>(() =>
    list.value.map((item) => ({
      id: item.id,
      purpose: item.purpose,
      label: purposeLabel(item.purpose) ?? item.purpose,
      picture: { data: item.data, mimeType: item.mimeType },
    })),
  )

  function add(purpose: string, pictures: PreparedPicture[]): void {
    const added = pictures.map((picture) => local(purpose, picture))
    // A one-picture purpose holds one picture, as on the service.
    const kept = slotOf(purpose)?.many
      ? list.value
      : list.value.filter((item) => item.purpose !== purpose)
    list.value = [...kept, ...(slotOf(purpose)?.many ? added : added.slice(-1))]
  }

  return {
    images,
    pendingImages: computed(() =>
      list.value.map(({ data, mimeType, purpose }) => ({ data, mimeType, purpose })),
    ),
    add,
    replace: (image, picture) => {
      list.value = list.value.map((item) =>
        item.id === image.id ? local(item.purpose, picture) : item,
      )
    },
    remove: (image) => {
      list.value = list.value.filter((item) => item.id !== image.id)
    },
    move: (image) => {
      const purposes = new Map(list.value.map((item) => [item.id, item.purpose]))
      const order = moveForward(
        list.value.map((item) => item.id),
        image.id,
        (id) => purposes.get(id),
      )
      if (!order) return
      const byId = new Map(list.value.map((item) => [item.id, item]))
      list.value = order.map((id) => byId.get(id)!)
    },
    clear: () => {
      list.value = []
    },
  }
}

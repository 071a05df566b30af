import { computed, readonly, shallowRef } from 'vue'
import { http } from '@/client/http'

export const DEFAULT_PLATFORM_NAME = '砺星号商工作台'

/** The public platform profile: name and contacts shown on several screens. */
export interface PlatformProfile {
  name: string
  phone: string
  wechat: string
  email: string
  hours: string
  icp: string
  registrationOpen: boolean
}

export interface ContactEntry {
  label: string
  value: string
}

export function defaultPlatformProfile(): PlatformProfile {
  return {
    name: DEFAULT_PLATFORM_NAME,
    phone: '',
    wechat: '',
    email: '',
    hours: '',
    icp: '',
    registrationOpen: false,
  }
}

function text(source: Record<string, unknown>, name: string): string {
  const value = source[name]
  return typeof value === 'string' ? value : ''
}

/** Reads a profile answer; missing or mistyped members take their defaults. */
export function normalizePlatformProfile(raw: unknown): PlatformProfile {
  const source = typeof raw === 'object' && raw !== null ? (raw as Record<string, unknown>) : {}
  return {
    name: text(source, 'name').trim() ? text(source, 'name') : DEFAULT_PLATFORM_NAME,
    phone: text(source, 'phone'),
    wechat: text(source, 'wechat'),
    email: text(source, 'email'),
    hours: text(source, 'hours'),
    icp: text(source, 'icp'),
    registrationOpen: source.registrationOpen === true,
  }
}

const CONTACT_FIELDS = [
  ['电话', 'phone'],
  ['微信', 'wechat'],
  ['邮箱', 'email'],
  ['服务时间', 'hours'],
] as const

/** The contacts of a profile in their fixed order, leaving out empty ones. */
export function contactList(profile: PlatformProfile): ContactEntry[] {
  return CONTACT_FIELDS.filter(([, field]) => profile[field] !== '').map(([label, field]) => ({
    label,
    value: profile[field],
  }))
}

export type FetchPlatformProfile = () => Promise<unknown>

const fetchPublicProfile: FetchPlatformProfile = () =>
  http.get('/public/platform-profile', { ignoreToast: true, suppressAuthExpired: true })

export function createPlatformProfileLoader(
  fetchProfile: FetchPlatformProfile = fetchPublicProfile,
) {
  const profile = shallowRef<PlatformProfile>(defaultPlatformProfile())
  const loaded = shallowRef(false)
  let pending: Promise<PlatformProfile> | null = null
  // A newer load or apply wins over an older answer that arrives later.
  let generation = 0

  function load(force = false): Promise<PlatformProfile> {
    if (pending && !force) return pending
    const run = ++generation
    const attempt = fetchProfile().then(
      (raw) => {
        const next = normalizePlatformProfile(raw)
        if (run === generation) {
          profile.value = next
          loaded.value = true
        }
        return next
      },
      (error: unknown) => {
        if (pending === attempt) pending = null
        throw error
      },
    )
    pending = attempt
    return attempt
  }

  function apply(next: PlatformProfile): void {
    generation++
    profile.value = normalizePlatformProfile(next)
    loaded.value = true
  }

  return {
    profile: readonly(profile),
    loaded: readonly(loaded),
    contacts: computed(() => contactList(profile.value)),
    load,
    apply,
  }
}

export type PlatformProfileLoader = ReturnType<typeof createPlatformProfileLoader>

let shared: PlatformProfileLoader | undefined

/** The platform profile owned by the interface root. */
export function usePlatformProfile(): PlatformProfileLoader {
  shared ??= createPlatformProfileLoader()
  return shared
}

import { ApiError, http, reportCallFailure, setSignedOut, type RequestOptions } from '@/client/http'
import { sealedPost } from '@/client/jwe'
import { isDesktopShell } from '@/app/shell'
import { notify } from '@/ui/toast'
import type { Identity, Workspace } from './identity'
import { parseIdentity } from './identityRecord'

export const INVALID_RESPONSE = 'INVALID_RESPONSE'
export const IDENTITY_UNREADABLE = '无法读取当前登录身份'

/** Options of the session's own background reads: no toast, no expiry event. */
export const QUIET: RequestOptions = Object.freeze({ ignoreToast: true, suppressAuthExpired: true })

/** A workspace the user may enter (GET /auth/workspaces). */
export interface WorkspaceEntry {
  workspace: Workspace
  tenantId: string
  tenantName: string
  roleName: string
  label: string
  mode: string
}

/** Which program signs in: the desktop shell or a browser. */
export type ClientKind = 'desktop' | 'web'

export function clientKind(): ClientKind {
  return isDesktopShell() ? 'desktop' : 'web'
}

/** Reads and checks the signed-in identity. */
export async function fetchIdentity(options: RequestOptions = {}): Promise<Identity> {
  const identity = parseIdentity(await http.get('/auth/me', options))
  if (identity) return identity
  const error = new ApiError(0, INVALID_RESPONSE, IDENTITY_UNREADABLE)
  reportCallFailure(error, options)
  throw error
}

function text(source: Record<string, unknown>, name: string): string {
  const value = source[name]
  return typeof value === 'string' ? value : ''
}

function workspaceEntry(item: unknown): WorkspaceEntry | null {
  if (typeof item !== 'object' || item === null) return null
  const source = item as Record<string, unknown>
  if (source.workspace !== 'platform' && source.workspace !== 'tenant') return null
  return {
    workspace: source.workspace,
    tenantId: text(source, 'tenantId'),
    tenantName: text(source, 'tenantName'),
    roleName: text(source, 'roleName'),
    label: text(source, 'label'),
    mode: text(source, 'mode'),
  }
}

/** Every workspace the signed-in user may enter (entries of unknown kind are left out). */
export async function fetchWorkspaces(options: RequestOptions = {}): Promise<WorkspaceEntry[]> {
  const answer = await http.get<{ items?: unknown }>('/auth/workspaces', options)
  const items = Array.isArray(answer?.items) ? answer.items : []
  return items.map(workspaceEntry).filter((entry): entry is WorkspaceEntry => entry !== null)
}

/** The entries a user is offered: those not under maintenance. */
export function offeredWorkspaces(entries: readonly WorkspaceEntry[]): WorkspaceEntry[] {
  return entries.filter((entry) => entry.mode !== 'maintenance')
}

export function hasPlatformEntry(entries: readonly WorkspaceEntry[]): boolean {
  return entries.some((entry) => entry.workspace === 'platform')
}

/** Makes a workspace current: a tenant by its id, the platform by the empty text. */
export async function switchWorkspace(tenantId: string): Promise<void> {
  await http.post('/auth/tenant', { tenantId })
}

export async function logout(): Promise<void> {
  setSignedOut(true)
  try {
    await http.post('/auth/logout')
  } catch (error) {
    setSignedOut(false) // still signed in
    throw error
  }
}

/** Whether the service answers at all (the answer itself means nothing). */
export async function checkServiceStatus(): Promise<void> {
  await http.get('/auth/status')
}

export interface SignInRequest {
  username: string
  password: string
  rememberAccount: boolean
}

export async function login(request: SignInRequest): Promise<void> {
  await sealedPost('/auth/login', {
    password: request.password,
    rememberAccount: request.rememberAccount,
    username: request.username,
    client: clientKind(),
  })
  signedIn()
}

/** A new session has begun: a 401 means an expiry again, and earlier failures are over. */
function signedIn(): void {
  setSignedOut(false)
  notify.dismiss()
}

export async function changeInitialCredentials(username: string, password: string): Promise<void> {
  await sealedPost('/auth/change-initial-credentials', { password, username })
}

export interface RegistrationRequest {
  companyName: string
  contactName: string
  password: string
  phone: string
  username: string
}

export async function register(request: RegistrationRequest): Promise<void> {
  await sealedPost('/public/register', {
    companyName: request.companyName,
    contactName: request.contactName,
    password: request.password,
    phone: request.phone,
    username: request.username,
  })
  signedIn() // the new company's administrator is signed in
}

import { characterCount, utf8Length } from '@/signin/credentialRules'

/** The first failing message of the checks, in their order. */
function firstFailure(checks: (() => string | null)[]): string | null {
  for (const check of checks) {
    const message = check()
    if (message) return message
  }
  return null
}

// ---- profile ---------------------------------------------------------------------------------

export interface ProfileFields {
  displayName: string
  email: string
  phone: string
}

export type ProfileErrors = Partial<Record<keyof ProfileFields, string>>

/** Blanks, one @, and a domain of two or more non-empty labels. */
const EMAIL_PATTERN = /^[^\s@]+@[^\s@.]+(\.[^\s@.]+)+$/

export function validEmail(email: string): boolean {
  return email.length <= 254 && EMAIL_PATTERN.test(email)
}

/** The message of each field that breaks its rule; texts are checked trimmed. */
export function profileErrors(fields: ProfileFields): ProfileErrors {
  const errors: ProfileErrors = {}
  const name = fields.displayName.trim()
  if (name === '') errors.displayName = '请输入显示名称'
  else if (characterCount(name) > 80) errors.displayName = '显示名称最多80字'
  const email = fields.email.trim()
  if (email !== '' && !validEmail(email)) errors.email = '请输入有效的邮箱地址'
  if (characterCount(fields.phone.trim()) > 32) errors.phone = '联系电话最多32字'
  return errors
}

/** Whether the form differs from what was loaded. */
export function profileDirty(loaded: ProfileFields | null, fields: ProfileFields): boolean {
  if (!loaded) return false
  return (
    loaded.displayName !== fields.displayName ||
    loaded.email !== fields.email ||
    loaded.phone !== fields.phone
  )
}

// ---- passwords -------------------------------------------------------------------------------

const NEW_PASSWORD_LENGTH = '新密码需为8–72字节'

function newPasswordLength(password: string): string | null {
  const bytes = utf8Length(password)
  return bytes < 8 || bytes > 72 ? NEW_PASSWORD_LENGTH : null
}

export interface PasswordChangeFields {
  currentPassword: string
  newPassword: string
  confirmPassword: string
}

export type PasswordChangeErrors = Partial<Record<keyof PasswordChangeFields, string>>

/** Each field's message; passwords are taken as typed. */
export function passwordChangeErrors(fields: PasswordChangeFields): PasswordChangeErrors {
  const errors: PasswordChangeErrors = {}
  if (fields.currentPassword === '') errors.currentPassword = '请输入当前密码'
  const next = firstFailure([
    () => (fields.newPassword === '' ? '请输入新密码' : null),
    () => newPasswordLength(fields.newPassword),
    () =>
      fields.currentPassword !== '' && fields.newPassword === fields.currentPassword
        ? '新密码不能与当前密码相同'
        : null,
  ])
  if (next) errors.newPassword = next
  const confirm = confirmFailure(fields.newPassword, fields.confirmPassword)
  if (confirm) errors.confirmPassword = confirm
  return errors
}

function confirmFailure(password: string, confirmation: string): string | null {
  if (confirmation === '') return '请再次输入新密码'
  return confirmation !== password ? '两次输入的新密码不一致' : null
}

export interface ResetPasswordFields {
  newPassword: string
  confirmPassword: string
}

export type ResetPasswordErrors = Partial<Record<keyof ResetPasswordFields, string>>

export function resetPasswordErrors(fields: ResetPasswordFields): ResetPasswordErrors {
  const errors: ResetPasswordErrors = {}
  const next = fields.newPassword === '' ? '请输入新密码' : newPasswordLength(fields.newPassword)
  if (next) errors.newPassword = next
  const confirm = confirmFailure(fields.newPassword, fields.confirmPassword)
  if (confirm) errors.confirmPassword = confirm
  return errors
}

export function hasErrors(errors: object): boolean {
  return Object.keys(errors).length > 0
}

// ---- avatar ----------------------------------------------------------------------------------

/** 2 MiB: the largest picture taken as an avatar. */
export const LARGEST_AVATAR_BYTES = 2 * 1024 * 1024
export const AVATAR_FILE_REFUSED = '请选择2MiB以内的PNG或JPEG图片'
const AVATAR_TYPES = ['image/png', 'image/jpeg']

/** Whether a picked file may become the avatar: a PNG or JPEG of at most 2 MiB. */
export function avatarFileAccepted(file: { type: string; size: number }): boolean {
  return AVATAR_TYPES.includes(file.type) && file.size <= LARGEST_AVATAR_BYTES
}

/** The avatar dialog's choice: a pending avatar (built-in id or data URL) and the file's name. */
export interface AvatarChoice {
  pending: string | null
  fileName: string
}

export const NO_CHOICE: AvatarChoice = Object.freeze({ pending: null, fileName: '' })

/** Choosing a built-in avatar: the current one leaves nothing pending; either clears the file. */
export function chooseBuiltIn(current: string | undefined, id: string): AvatarChoice {
  return { pending: id === current ? null : id, fileName: '' }
}

/** What the preview shows under the picture. */
export function avatarCaption(choice: AvatarChoice): string {
  if (choice.fileName) return choice.fileName
  return choice.pending !== null ? '待保存' : '当前头像'
}

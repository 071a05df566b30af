/** A letter, then 3 to 31 letters, digits, `_`, `.` or `-`. */
export const USERNAME_PATTERN = /^[A-Za-z][A-Za-z0-9_.-]{3,31}$/
/** 11 digits: 1, then 3 to 9, then nine digits. */
export const PHONE_PATTERN = /^1[3-9]\d{9}$/

/** Length in characters (code points), as a person counts them. */
export function characterCount(text: string): number {
  return [...text].length
}

export function utf8Length(text: string): number {
  return new TextEncoder().encode(text).length
}

type Check = () => string | null

/** The first failing message, in the order given. */
function firstFailure(checks: Check[]): string | null {
  for (const check of checks) {
    const message = check()
    if (message) return message
  }
  return null
}

export interface SignInForm {
  username: string
  password: string
}

export function signInFailure(form: SignInForm): string | null {
  return firstFailure([
    () => (form.username.trim() === '' ? '请输入登录账号' : null),
    () => (form.password === '' ? '请输入密码' : null),
  ])
}

export interface RegistrationForm {
  companyName: string
  contactName: string
  phone: string
  username: string
  password: string
  confirmPassword: string
}

/** Texts are checked and sent trimmed; passwords as typed. */
export function trimmedRegistration(form: RegistrationForm): RegistrationForm {
  return {
    ...form,
    companyName: form.companyName.trim(),
    contactName: form.contactName.trim(),
    phone: form.phone.trim(),
    username: form.username.trim(),
  }
}

function lengthRule(text: string, max: number, empty: string, tooLong: string): string | null {
  if (text === '') return empty
  return characterCount(text) > max ? tooLong : null
}

export function registrationFailure(raw: RegistrationForm): string | null {
  const form = trimmedRegistration(raw)
  return firstFailure([
    () => lengthRule(form.companyName, 50, '请输入公司名称', '公司名称最多 50 字'),
    () => lengthRule(form.contactName, 20, '请输入联系人', '联系人最多 20 字'),
    () => (PHONE_PATTERN.test(form.phone) ? null : '请输入 11 位手机号'),
    () =>
      USERNAME_PATTERN.test(form.username) ? null : '4–32 位，字母开头，可含字母、数字和 . _ -',
    () => {
      const length = characterCount(form.password)
      if (length < 8) return '密码至少 8 位'
      return length > 72 ? '密码最多 72 位' : null
    },
    () => (form.confirmPassword === '' ? '请再次输入密码' : null),
    () => (form.confirmPassword !== form.password ? '两次输入的密码不一致' : null),
  ])
}

export interface InitialCredentialsForm {
  username: string
  password: string
  confirmPassword: string
}

export function initialCredentialsFailure(
  form: InitialCredentialsForm,
  initialUsername: string,
): string | null {
  const username = form.username.trim()
  return firstFailure([
    () => (username === '' ? '请输入新登录账号' : null),
    () =>
      USERNAME_PATTERN.test(username)
        ? null
        : '账号需为 4–32 位，字母开头，可含字母、数字和 . _ -，区分大小写',
    () => (username === initialUsername ? '请设置与初始账号不同的新账号' : null),
    () => (form.password === '' ? '请输入新密码' : null),
    () => {
      const bytes = utf8Length(form.password)
      return bytes < 8 || bytes > 72 ? '密码需为 8–72 字节' : null
    },
    () => (form.confirmPassword === '' ? '请再次输入新密码' : null),
    () => (form.confirmPassword !== form.password ? '两次密码不一致' : null),
  ])
}

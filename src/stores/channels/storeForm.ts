import type {
  AccountType,
  Distribution,
  RenovateWindow,
  Store,
  StoreBody,
} from '@/stores/api/channelAccounts'

/** Platforms a store can be added for. */
export const STORE_PLATFORMS = ['pangxie', 'panzhi'] as const
/** The only platform with a personal identity. */
export const PERSONAL_PLATFORM = 'pangxie'

export const MAX_WINDOWS = 5
export const MAX_RANGES = 10

export type LoginMode = 'account' | 'session'

export interface RangeForm {
  min: string
  max: string
  ratio: string
  markup: string
}

/** The distribution as edited: whole numbers are texts until sent. */
export interface DistributionForm {
  listDelayMinutes: string
  intervalSeconds: string
  pushEnabled: boolean
  renovateEnabled: boolean
  renovateWindows: RenovateWindow[]
  renovateAfterDays: string
  renovateDailyLimit: string
  renovateGameIds: string[]
  ratio: string
  markup: string
  priceRanges: RangeForm[]
}

export interface StoreForm {
  channelCode: string
  accountType: AccountType
  storeName: string
  notes: string
  sellerPhone: string
  contactQq: string
  contactWechat: string
  subAccountId: string
  enabled: boolean
  loginMode: LoginMode
  loginAccount: string
  password: string
  curl: string
  distribution: DistributionForm
}

export const DEFAULT_DISTRIBUTION: Readonly<Distribution> = Object.freeze({
  listDelayMinutes: 0,
  intervalSeconds: 3,
  pushEnabled: true,
  renovateEnabled: false,
  renovateWindows: [{ start: '09:00', end: '22:00' }],
  renovateAfterDays: 7,
  renovateDailyLimit: 100,
  renovateGameIds: [],
  ratio: 100,
  markup: '0.00',
  priceRanges: [],
})

function distributionForm(stored: Partial<Distribution> | null | undefined): DistributionForm {
  const d: Distribution = { ...DEFAULT_DISTRIBUTION, ...(stored ?? {}) }
  return {
    listDelayMinutes: String(d.listDelayMinutes),
    intervalSeconds: String(d.intervalSeconds),
    pushEnabled: d.pushEnabled,
    renovateEnabled: d.renovateEnabled,
    renovateWindows: d.renovateWindows.map((window) => ({ ...window })),
    renovateAfterDays: String(d.renovateAfterDays),
    renovateDailyLimit: String(d.renovateDailyLimit),
    renovateGameIds: [...d.renovateGameIds],
    ratio: String(d.ratio),
    markup: d.markup,
    priceRanges: d.priceRanges.map((range) => ({
      min: range.min,
      max: range.max ?? '',
      ratio: String(range.ratio),
      markup: range.markup,
    })),
  }
}

/** The editor's starting form: the store's values, or a new store on the first platform. */
export function storeForm(store: Store | null, firstPlatform: string): StoreForm {
  return {
    channelCode: store?.channelCode ?? firstPlatform,
    accountType: store?.accountType ?? 'merchant',
    storeName: store?.storeName ?? '',
    notes: store?.notes ?? '',
    sellerPhone: store?.sellerPhone ?? '',
    contactQq: store?.contactQq ?? '',
    contactWechat: store?.contactWechat ?? '',
    subAccountId: store?.subAccountId ?? '',
    enabled: store?.enabled ?? true,
    loginMode: 'account',
    loginAccount: '',
    password: '',
    curl: '',
    distribution: distributionForm(store?.distribution),
  }
}

export function isPersonalStore(form: Pick<StoreForm, 'channelCode' | 'accountType'>): boolean {
  return form.channelCode === PERSONAL_PLATFORM && form.accountType === 'personal'
}

/** The next renovation window: from the last window's end (before 23:00) to 23:00. */
export function nextWindow(windows: readonly RenovateWindow[]): RenovateWindow {
  const lastEnd = windows.at(-1)?.end
  return { start: lastEnd && lastEnd < '23:00' ? lastEnd : '00:00', end: '23:00' }
}

/** The next price range: it starts where the last one ends. */
export function nextRange(ranges: readonly RangeForm[]): RangeForm {
  return { min: ranges.at(-1)?.max || '0', max: '', ratio: '100', markup: '0' }
}

// Validation --------------------------------------------------------------------------

export const CURL_REQUIRED = '请粘贴登录态 cURL'
const SAME_CHARACTERS = '只能包含字母、数字、下划线或短横线'
const WHOLE = /^-?\d+$/
const TIME = /^([01]\d|2[0-3]):[0-5]\d$/
const AMOUNT = /^\d{1,8}(\.\d{1,2})?$/
const SIGNED_AMOUNT = /^-?\d{1,8}(\.\d{1,2})?$/

const length = (text: string) => [...text].length

function wholeError(text: string, min: number, max: number): string | undefined {
  if (!WHOLE.test(text.trim())) return '须为整数'
  const value = Number(text)
  if (value < min) return `最小 ${min}`
  if (value > max) return `最大 ${max}`
  return undefined
}

function markupError(text: string): string | undefined {
  return SIGNED_AMOUNT.test(text) ? undefined : '须为金额，最多两位小数，可为负数'
}

/** Which optional parts of the form are on show (and so checked). */
export interface FormShape {
  editing: boolean
}

/**
 * The form's errors by field path (`contactQq`, `distribution.ratio`,
 * `distribution.renovateWindows.0.end`, `distribution.priceRanges.1.max`, ...).
 */
export function storeFormErrors(form: StoreForm, shape: FormShape): Record<string, string> {
  const errors: Record<string, string> = {}
  const check = (path: string, message: string | undefined | false) => {
    if (message) errors[path] = message
  }
  const session = !shape.editing && form.loginMode === 'session'

  check('channelCode', !form.channelCode && '请选择平台')
  check('storeName', length(form.storeName.trim()) > 50 && '最多 50 个字')
  check('loginAccount', length(form.loginAccount.trim()) > 100 && '最多 100 个字符')
  if (session) check('curl', length(form.curl) > 65536 && '内容过长')
  else check('password', length(form.password) > 64 && '最多 64 个字符')
  check(
    'sellerPhone',
    form.sellerPhone !== '' &&
      !/^[0-9+-]{5,20}$/.test(form.sellerPhone) &&
      '只能包含数字、加号或短横线，5 到 20 位',
  )
  check(
    'contactQq',
    form.contactQq !== '' && !/^[1-9]\d{4,11}$/.test(form.contactQq) && '须为 5 到 12 位数字',
  )
  if (form.contactWechat !== '') {
    check(
      'contactWechat',
      !/^[\w-]+$/.test(form.contactWechat)
        ? SAME_CHARACTERS
        : (form.contactWechat.length < 5 || form.contactWechat.length > 30) && '5 到 30 位',
    )
  }
  if (!isPersonalStore(form)) {
    check('subAccountId', !/^[\w-]{0,64}$/.test(form.subAccountId) && SAME_CHARACTERS)
  }
  check('notes', length(form.notes) > 1000 && '最多 1000 个字')

  const d = form.distribution
  const at = (name: string) => `distribution.${name}`
  check(at('listDelayMinutes'), wholeError(d.listDelayMinutes, 0, 1440))
  check(at('intervalSeconds'), wholeError(d.intervalSeconds, 0, 600))
  check(at('renovateAfterDays'), wholeError(d.renovateAfterDays, 1, 90))
  check(at('renovateDailyLimit'), wholeError(d.renovateDailyLimit, 0, 1000))
  check(at('renovateWindows'), d.renovateWindows.length === 0 && '至少一段')
  d.renovateWindows.forEach((window, index) => {
    const path = at(`renovateWindows.${index}`)
    const startValid = TIME.test(window.start)
    check(`${path}.start`, !startValid && '格式为 HH:MM')
    if (!TIME.test(window.end)) check(`${path}.end`, '格式为 HH:MM')
    else if (startValid && window.end <= window.start) check(`${path}.end`, '须晚于开始时间')
  })
  check(at('ratio'), wholeError(d.ratio, 1, 1000))
  check(at('markup'), markupError(d.markup))
  d.priceRanges.forEach((range, index) => {
    const path = at(`priceRanges.${index}`)
    const minValid = AMOUNT.test(range.min)
    check(`${path}.min`, !minValid && '须为金额，最多两位小数')
    if (range.max !== '') {
      if (!AMOUNT.test(range.max)) check(`${path}.max`, '须为金额，最多两位小数')
      else if (minValid && Number(range.max) <= Number(range.min))
        check(`${path}.max`, '须大于最小价格')
    }
    check(`${path}.ratio`, wholeError(range.ratio, 1, 1000))
    check(`${path}.markup`, markupError(range.markup))
  })
  return errors
}

// Submission --------------------------------------------------------------------------

function distributionBody(d: DistributionForm): Distribution {
  return {
    listDelayMinutes: Number(d.listDelayMinutes),
    intervalSeconds: Number(d.intervalSeconds),
    pushEnabled: d.pushEnabled,
    renovateEnabled: d.renovateEnabled,
    renovateWindows: d.renovateWindows.map(({ start, end }) => ({ start, end })),
    renovateAfterDays: Number(d.renovateAfterDays),
    renovateDailyLimit: Number(d.renovateDailyLimit),
    renovateGameIds: [...d.renovateGameIds],
    ratio: Number(d.ratio),
    markup: d.markup,
    priceRanges: d.priceRanges.map((range) => ({
      min: range.min,
      max: range.max,
      ratio: Number(range.ratio),
      markup: range.markup,
    })),
  }
}

/** What create and update send; credentials only when entered. */
export function storeBody(form: StoreForm, withCredentials: boolean): StoreBody {
  const personal = isPersonalStore(form)
  const body: StoreBody = {
    channelCode: form.channelCode,
    accountType: form.channelCode === PERSONAL_PLATFORM ? form.accountType : 'merchant',
    storeName: form.storeName.trim(),
    notes: form.notes,
    sellerPhone: form.sellerPhone,
    contactQq: form.contactQq,
    contactWechat: form.contactWechat,
    subAccountId: personal ? '' : form.subAccountId,
    enabled: form.enabled,
    distribution: distributionBody(form.distribution),
  }
  if (withCredentials) {
    const loginAccount = form.loginAccount.trim()
    if (loginAccount) body.loginAccount = loginAccount
    if (form.password) body.password = form.password
  }
  return body
}

export const KEY_SET_INVALID = 'JWE 公钥响应无效'
export const KEY_COUNT_INVALID = 'JWE 公钥集合必须包含且仅包含一把公钥'
export const KEY_FIELD_INVALID = 'JWE 公钥字段无效'
export const BODY_NOT_SERIALIZABLE = 'JWE 请求数据无法序列化'
export const NO_SECURE_RANDOM = '当前浏览器不支持安全随机数，无法加密登录信息'
export const ENCRYPTION_FAILED = '登录信息加密失败'

/** A body could not be sealed; nothing was sent. Its message is meant for the user. */
export class SealError extends Error {
  override readonly name = 'SealError'
}

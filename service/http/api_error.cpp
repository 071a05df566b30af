/*
 * Builds the API's errors, pairing each HTTP status with a code and a message. Handlers use the
 * named factories, while forStatus maps a bare status onto the same errors where one fits. Clients
 * can therefore meet one code for several causes, such as INVALID_JSON for both broken and too
 * deeply nested input.
 */
#include "http/api_error.h"

#include <string>

#include "common/bounded_json.h"

namespace lx::http {

// The base class is initialised first, so it copies `code` before the move into code_ empties it.
// what() therefore returns the code, not the message for the user.
ApiError::ApiError(int status, std::string code, std::string message)
    : std::runtime_error(code),
      status_(status),
      code_(std::move(code)),
      message_(std::move(message)) {}

ApiError ApiError::badRequest(std::string message) {
  return {400, "BAD_REQUEST", std::move(message)};
}

ApiError ApiError::validation(std::string message) {
  return {400, "VALIDATION_ERROR", std::move(message)};
}

ApiError ApiError::invalidJson() { return {400, "INVALID_JSON", "请求内容不是有效的 JSON"}; }

ApiError ApiError::jsonTooDeep() {
  return {400, "INVALID_JSON",
          "请求内容嵌套层级过深（最多 " + std::to_string(kMaxJsonDepth) + " 层）"};
}

ApiError ApiError::unauthenticated() { return {401, "UNAUTHENTICATED", "登录已失效，请重新登录"}; }

ApiError ApiError::forbidden(std::string message) { return {403, "FORBIDDEN", std::move(message)}; }

ApiError ApiError::notFound(std::string message) { return {404, "NOT_FOUND", std::move(message)}; }

// Shares status and code with notFound; only the message tells an unknown path from missing data.
ApiError ApiError::routeNotFound() { return {404, "NOT_FOUND", "接口不存在"}; }

ApiError ApiError::methodNotAllowed() { return {405, "METHOD_NOT_ALLOWED", "不支持该请求方法"}; }

ApiError ApiError::conflict(std::string message) { return {409, "CONFLICT", std::move(message)}; }

ApiError ApiError::payloadTooLarge() { return {413, "PAYLOAD_TOO_LARGE", "请求内容过大"}; }

ApiError ApiError::unsupportedMediaType() {
  return {415, "UNSUPPORTED_MEDIA_TYPE", "不支持的请求内容类型"};
}

ApiError ApiError::internal() { return {500, "INTERNAL_ERROR", "服务内部错误，请稍后重试"}; }

// Every status gets an error, since the default branch covers the rest.
ApiError ApiError::forStatus(int status) {
  switch (status) {
    case 400:
      return badRequest();
    // A bare 404 carries no knowledge of any record, so it is reported as an unknown route.
    case 404:
      return routeNotFound();
    case 405:
      return methodNotAllowed();
    case 408:
      return {408, "REQUEST_TIMEOUT", "请求超时，请重试"};
    case 413:
      return payloadTooLarge();
    case 414:
      return {414, "URI_TOO_LONG", "请求地址过长"};
    case 415:
      return unsupportedMediaType();
    case 416:
      return {416, "RANGE_NOT_SATISFIABLE", "请求的内容范围无效"};
    case 417:
      return {417, "EXPECTATION_FAILED", "无法满足请求的预期条件"};
    case 431:
      return {431, "HEADERS_TOO_LARGE", "请求头过大"};
    case 503:
      return {503, "SERVICE_UNAVAILABLE", "服务暂时不可用，请稍后重试"};
    default:
      // The original status is kept: 502 becomes INTERNAL_ERROR with status 502, and 418 becomes
      // HTTP_ERROR with status 418.
      if (status >= 500) return {status, "INTERNAL_ERROR", "服务内部错误，请稍后重试"};
      return {status, "HTTP_ERROR", "请求无法处理"};
  }
}

}  // namespace lx::http

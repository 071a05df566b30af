// The one error type of the API: an HTTP status, an upper snake case code and a Chinese message
// for the person using the workbench. Handlers and middleware throw it; the server turns it into
// the error body {code, message, requestId}.
#pragma once

#include <stdexcept>
#include <string>

namespace lx::http {

class ApiError : public std::runtime_error {
 public:
  ApiError(int status, std::string code, std::string message);

  int status() const { return status_; }
  const std::string& code() const { return code_; }
  const std::string& message() const { return message_; }

  // The errors that the HTTP layer itself raises, and the common ones of handlers.
  static ApiError badRequest(std::string message = "请求格式不正确");
  static ApiError validation(std::string message);
  static ApiError invalidJson();
  // 400 INVALID_JSON: nested deeper than the service reads.
  static ApiError jsonTooDeep();
  static ApiError unauthenticated();
  static ApiError forbidden(std::string message = "没有执行此操作的权限");
  static ApiError notFound(std::string message = "请求的数据不存在");
  static ApiError routeNotFound();
  static ApiError methodNotAllowed();
  static ApiError conflict(std::string message);
  static ApiError payloadTooLarge();
  static ApiError unsupportedMediaType();
  static ApiError internal();

  // The error for a status that the HTTP library answered on its own (malformed request line,
  // URI too long, …).
  static ApiError forStatus(int status);

 private:
  int status_;
  std::string code_;
  std::string message_;
};

}  // namespace lx::http

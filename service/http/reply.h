// What a handler answers: JSON (an object or an array), no content (204), or bytes of a given
// type. A 2xx answer is never empty: the server refuses to send one.
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lx::http {

using HeaderList = std::vector<std::pair<std::string, std::string>>;

class Reply {
 public:
  enum class Kind { Json, NoContent, Bytes, File };

  static Reply json(nlohmann::json body, int status = 200);
  static Reply noContent();
  static Reply bytes(std::string body, std::string contentType, int status = 200);
  // A file sent in pieces as it is read (large static files); `size` is its length in bytes.
  static Reply file(std::filesystem::path path, std::uintmax_t size, std::string contentType);

  Reply& header(std::string name, std::string value);

  Kind kind() const { return kind_; }
  int status() const { return status_; }
  const nlohmann::json& jsonBody() const { return json_; }
  const std::string& bytesBody() const { return bytes_; }
  const std::string& contentType() const { return contentType_; }
  const std::filesystem::path& filePath() const { return filePath_; }
  std::uintmax_t fileSize() const { return fileSize_; }
  const HeaderList& headers() const { return headers_; }

 private:
  Reply(Kind kind, int status) : kind_(kind), status_(status) {}

  Kind kind_;
  int status_;
  nlohmann::json json_;
  std::string bytes_;
  std::string contentType_;
  std::filesystem::path filePath_;
  std::uintmax_t fileSize_ = 0;
  HeaderList headers_;
};

inline constexpr const char* kJsonContentType = "application/json; charset=utf-8";

}  // namespace lx::http

/*
 * Builds replies through named factories that set the kind and just the fields that kind uses;
 * header then appends to the result and returns it for chaining.
 */
#include "http/reply.h"

namespace lx::http {

Reply Reply::json(nlohmann::json body, int status) {
  Reply reply(Kind::Json, status);
  reply.json_ = std::move(body);
  reply.contentType_ = kJsonContentType;
  return reply;
}

Reply Reply::noContent() { return Reply(Kind::NoContent, 204); }

Reply Reply::bytes(std::string body, std::string contentType, int status) {
  Reply reply(Kind::Bytes, status);
  reply.bytes_ = std::move(body);
  reply.contentType_ = std::move(contentType);
  return reply;
}

// Only the path and size are stored here; the file is opened when the server prepares the answer.
Reply Reply::file(std::filesystem::path path, std::uintmax_t size, std::string contentType) {
  Reply reply(Kind::File, 200);
  reply.filePath_ = std::move(path);
  reply.fileSize_ = size;
  reply.contentType_ = std::move(contentType);
  return reply;
}

Reply& Reply::header(std::string name, std::string value) {
  headers_.emplace_back(std::move(name), std::move(value));
  return *this;
}

}  // namespace lx::http

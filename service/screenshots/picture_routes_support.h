// Pieces shared by the account picture routes and the phone upload routes.
#pragma once

#include <nlohmann/json.hpp>

#include <cstddef>

#include "http/reply.h"
#include "http/router.h"
#include "screenshots/picture_check.h"
#include "store/picture_store.h"

namespace lx::screenshots {

// A picture answer ({data, mimeType} or a list of them): private to the signed-in reader, kept
// by the browser for a while (a picture id never changes its content), never sniffed.
inline http::Reply pictureAnswer(nlohmann::json body) {
  auto reply = http::Reply::json(std::move(body));
  reply.header("Cache-Control", "private, max-age=3600");
  reply.header("X-Content-Type-Options", "nosniff");
  return reply;
}

inline store::PictureContent storedContent(const CheckedPicture& picture) {
  return {picture.sha256, picture.mimeType, static_cast<std::int64_t>(picture.bytes.size()),
          picture.data};
}

// A route that takes one picture as base64 in JSON: its limit follows the picture's, whatever
// the server's general limit.
inline http::RouteOptions pictureRoute() {
  http::RouteOptions options;
  options.maxBody = (kLargestPictureBytes + 2) / 3 * 4 + std::size_t{64} * 1024;
  return options;
}

}  // namespace lx::screenshots

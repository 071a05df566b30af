// Request bodies: the depth-limited JSON reader, then the typed member reads handlers use, and
// writing the value out again (which walks the whole tree).
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "common/bounded_json.h"
#include "http/api_error.h"
#include "http/json_body.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  nlohmann::json value;
  if (lx::parseBoundedJson(text, value) != lx::JsonRead::Parsed) return 0;
  (void)value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  try {
    const lx::http::JsonBody body(value);
    for (const auto& [name, member] : value.items()) {
      (void)member;
      try {
        (void)body.text(name);
      } catch (const lx::http::ApiError&) {
      }
      try {
        (void)body.integer(name);
      } catch (const lx::http::ApiError&) {
      }
      try {
        (void)body.texts(name);
      } catch (const lx::http::ApiError&) {
      }
      try {
        (void)body.flag(name);
      } catch (const lx::http::ApiError&) {
      }
    }
  } catch (const lx::http::ApiError&) {
    // not an object
  }
  return 0;
}

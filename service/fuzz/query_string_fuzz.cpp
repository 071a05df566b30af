// The query-string decoder and the readers built on it, with any bytes after the '?'.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "http/api_error.h"
#include "http/query_string.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  const auto query = lx::http::QueryString::parse(raw);
  for (const auto& field : query.fields()) {
    try {
      (void)query.value(field.name);
    } catch (const lx::http::ApiError&) {
      // a plain parameter given twice
    }
    (void)query.list(field.name);
    (void)query.object(field.name);
  }
  (void)lx::http::decodeQueryComponent(raw);
  return 0;
}

// A signed-in browser request pasted as a cURL command line. It is text: split into words the
// way a shell would, with nothing expanded or run, then read for its address, headers and
// cookies. Only the headers that carry the platform's sign-in are kept.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace lx::channel_accounts {

inline constexpr std::size_t kMaxCurlCharacters = 65536;

struct PastedRequest {
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;  // as written, -b/--cookie as Cookie
};

// Shell-like words: single quotes, double quotes (\" \\ \$ \` and a line end escaped), $'…'
// with its escapes, backslashes, and "\" at a line end joining lines; "$(…)", "`…`" and "$X"
// stay text. Throws std::invalid_argument on an unclosed quote.
std::vector<std::string> shellWords(std::string_view text);

// Throws http::ApiError 400 with a Chinese message when the text is not a curl command with one
// http(s) address.
PastedRequest parseCurl(std::string_view text);

// The origin (scheme://host:port, lower case, default ports named) of an http(s) address; empty
// when it is not one.
std::string originOf(std::string_view url);

// The sign-in headers a platform needs, taken from the request; throws http::ApiError 400 when
// the request goes to another address than `baseUrl`'s or carries none of them.
std::vector<std::pair<std::string, std::string>> sessionHeadersFrom(
    const PastedRequest& request, std::string_view baseUrl,
    const std::vector<std::string_view>& wanted, std::string_view platformName);

}  // namespace lx::channel_accounts

/*
 * Decides which URLs count as openable or as http(s), and derives an origin from a bare one. Each
 * public function starts with parse, which gives null for text it refuses, and then tests the
 * scheme and other components that GLib found.
 */
#include "url_rules.h"

#include <glib.h>

#include <array>
#include <memory>

namespace lx {

namespace {

struct UriDeleter {
  void operator()(GUri* uri) const { g_uri_unref(uri); }
};
using UriPtr = std::unique_ptr<GUri, UriDeleter>;

UriPtr parse(std::string_view url) {
  // A URL as given carries no spaces or control characters (GLib lets some through in the host).
  for (const char c : url) {
    // Plain char may be signed; without the cast, bytes from 0x80 up would be negative and be
    // refused as control characters.
    if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return nullptr;
  }
  const std::string text(url);
  return UriPtr(g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr));
}

bool has_authority_marker(std::string_view url) {
  const auto colon = url.find(':');
  return colon != std::string_view::npos && url.substr(colon + 1, 2) == "//";
}

bool has_host(GUri* uri) {
  const char* host = g_uri_get_host(uri);
  return host != nullptr && *host != '\0';
}

}  // namespace

bool is_openable_url(std::string_view url) {
  const auto uri = parse(url);
  if (!uri) return false;
  // g_uri_get_scheme answers the scheme in lower case.
  const std::string_view scheme = g_uri_get_scheme(uri.get());
  if (scheme == "http" || scheme == "https") {
    return has_authority_marker(url) && has_host(uri.get());
  }
  if (scheme == "voradoz") return has_authority_marker(url);
  return scheme == "mailto" || scheme == "tel";
}

bool is_http_url(std::string_view url) {
  const auto uri = parse(url);
  if (!uri) return false;
  const std::string_view scheme = g_uri_get_scheme(uri.get());
  return (scheme == "http" || scheme == "https") && has_host(uri.get());
}

std::optional<std::string> http_origin(std::string_view url) {
  const auto uri = parse(url);
  if (!uri || !is_http_url(url)) return std::nullopt;
  const std::string_view path = g_uri_get_path(uri.get());
  if ((path != "" && path != "/") || g_uri_get_query(uri.get()) != nullptr ||
      g_uri_get_fragment(uri.get()) != nullptr || g_uri_get_userinfo(uri.get()) != nullptr) {
    return std::nullopt;
  }
  std::string origin = g_uri_get_scheme(uri.get());
  origin += "://";
  gchar* lower = g_ascii_strdown(g_uri_get_host(uri.get()), -1);  // host names ignore case
  const std::string host = lower;
  g_free(lower);
  // GLib returns an IPv6 host without its brackets, and they must go back or the port could not be
  // told from the address.
  if (host.find(':') != std::string::npos) {
    origin.append("[").append(host).append("]");  // an IPv6 literal
  } else {
    origin += host;
  }
  if (const int port = g_uri_get_port(uri.get()); port != -1) origin += ":" + std::to_string(port);
  return origin;
}

}  // namespace lx

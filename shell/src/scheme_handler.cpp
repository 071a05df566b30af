/*
 * Answers the page's requests for the shell's own scheme. WebKit calls on_request, which recovers
 * the object and passes the request to handle; that rejects foreign hosts, gives service paths to
 * the proxy and sends the rest to serve_resource. Paths stay percent-encoded up to that split: the
 * proxy receives them so, while embedded lookups decode them first. Failures finish the request
 * with a GError, not with an HTTP status.
 */
#include "scheme_handler.h"

#include <string>
#include <string_view>
#include <vector>

namespace lx {

namespace {

void finish_with_error(WebKitURISchemeRequest* request, GQuark domain, int code, const char* text) {
  GError* error = g_error_new_literal(domain, code, text);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

bool is_service_path(std::string_view path) {
  // The slash in the prefix keeps a path such as "/api/v10" out of the proxy.
  return path == "/api/v1" || path.starts_with("/api/v1/");
}

// Hashed asset names never change content; everything else is revalidated.
const char* cache_policy(std::string_view key) {
  return key.starts_with("/assets/") ? "public, max-age=31536000, immutable" : "no-cache";
}

}  // namespace

void SchemeHandler::install(WebKitWebContext* context) {
  // The context receives a bare pointer and no destroy callback, so this handler must stay alive
  // as long as requests can arrive.
  webkit_web_context_register_uri_scheme(context, kScheme, on_request, this, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, kScheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, kScheme);
}

void SchemeHandler::on_request(WebKitURISchemeRequest* request, gpointer self) {
  static_cast<SchemeHandler*>(self)->handle(request);
}

void SchemeHandler::handle(WebKitURISchemeRequest* request) {
  GUri* uri = g_uri_parse(webkit_uri_scheme_request_get_uri(request), G_URI_FLAGS_ENCODED, nullptr);
  if (uri == nullptr || g_strcmp0(g_uri_get_host(uri), "app") != 0) {
    if (uri != nullptr) g_uri_unref(uri);
    finish_with_error(request, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "unknown host");
    return;
  }
  // An empty path becomes "/", which resolve can answer with the index page.
  const std::string path = *g_uri_get_path(uri) != '\0' ? g_uri_get_path(uri) : "/";
  const char* query = g_uri_get_query(uri);
  if (is_service_path(path)) {
    std::string path_and_query = path;
    if (query != nullptr) path_and_query.append("?").append(query);
    // The query belongs to the parsed URI, so it has to be appended before this release.
    g_uri_unref(uri);
    proxy_.forward(request, path_and_query);
    return;
  }
  serve_resource(request, path.c_str());
  g_uri_unref(uri);
}

void SchemeHandler::serve_resource(WebKitURISchemeRequest* request, const char* encoded_path) {
  gchar* decoded = g_uri_unescape_string(encoded_path, nullptr);
  // A malformed escape makes the decoded string null and ends as not found. An unknown but
  // well-formed path normally gets "/index.html" instead.
  const EmbeddedResource* entry = decoded != nullptr ? resources_.resolve(decoded) : nullptr;
  g_free(decoded);
  if (entry == nullptr) {
    finish_with_error(request, G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "no such resource");
    return;
  }

  // The vector lives on the heap because the response may still be read after this function
  // returns; the GBytes below deletes it with its last reference.
  auto* bytes_owner = new std::vector<std::uint8_t>();
  try {
    *bytes_owner = decode_resource(*entry);
  } catch (const std::exception& error) {
    delete bytes_owner;
    finish_with_error(request, G_IO_ERROR, G_IO_ERROR_INVALID_DATA, error.what());
    return;
  }
  GBytes* bytes = g_bytes_new_with_free_func(
      bytes_owner->data(), bytes_owner->size(),
      [](gpointer owner) { delete static_cast<std::vector<std::uint8_t>*>(owner); }, bytes_owner);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(bytes)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  webkit_uri_scheme_response_set_content_type(response, entry->content_type);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Content-Type", entry->content_type);
  // The policy follows the key that was found, not the requested path: a missing "/assets/x.js"
  // answered by "/index.html" gets "no-cache", so the fallback is not cached as that asset.
  soup_message_headers_append(headers, "Cache-Control", cache_policy(entry->path));
  // The response takes over the headers, so they are not released below.
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

}  // namespace lx

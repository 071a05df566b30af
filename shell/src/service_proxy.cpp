#include "service_proxy.h"

#include <glib/gstdio.h>

#include <array>
#include <string_view>

#include "build_config.h"

namespace lx {

namespace {

// Request headers of the page that mean something to the service. Cookies are not among them:
// the jar supplies those.
constexpr std::array<const char*, 7> kForwardedRequestHeaders{
    "Content-Type", "Accept",   "Accept-Language", "Idempotency-Key",
    "X-XSRF-TOKEN", "If-Match", "If-None-Match",
};

// Response headers that describe the connection rather than the answer, or that would hand the
// cookie to the page. The body reaches the page decoded, so its length and encoding go too.
constexpr std::array<std::string_view, 11> kDroppedResponseHeaders{
    "connection",
    "keep-alive",
    "transfer-encoding",
    "content-length",
    "content-encoding",
    "set-cookie",
    "set-cookie2",
    "upgrade",
    "te",
    "trailer",
    "proxy-authenticate",
};

bool is_dropped_response_header(const char* name) {
  for (const auto dropped : kDroppedResponseHeaders) {
    if (g_ascii_strcasecmp(name, dropped.data()) == 0) return true;
  }
  return false;
}

bool method_has_body(const char* method) {
  return g_strcmp0(method, "GET") != 0 && g_strcmp0(method, "HEAD") != 0;
}

void copy_response_header(const char* name, const char* value, gpointer target) {
  if (!is_dropped_response_header(name)) {
    soup_message_headers_append(static_cast<SoupMessageHeaders*>(target), name, value);
  }
}

}  // namespace

struct ServiceProxy::Exchange {
  ServiceProxy* proxy;
  WebKitURISchemeRequest* request;  // owned reference
  SoupMessage* message;             // owned reference
  GOutputStream* body = nullptr;    // owned; collects the page's request body

  ~Exchange() {
    g_clear_object(&body);
    g_object_unref(message);
    g_object_unref(request);
  }

  void fail(GError* error) { webkit_uri_scheme_request_finish_error(request, error); }
};

ServiceProxy::ServiceProxy(std::string origin, const std::filesystem::path& cookie_file)
    : origin_(std::move(origin)) {
  const auto dir = cookie_file.parent_path();
  g_mkdir_with_parents(dir.c_str(), 0700);
  jar_ = soup_cookie_jar_db_new(cookie_file.c_str(), FALSE);
  g_chmod(cookie_file.c_str(), 0600);  // the jar holds the sign-in session
  soup_cookie_jar_set_accept_policy(jar_, SOUP_COOKIE_JAR_ACCEPT_ALWAYS);
  g_signal_connect(jar_, "changed", G_CALLBACK(on_cookie_changed), this);

  const std::string agent = std::string(build::kProductName) + "/" + build::kVersion;
  session_ = soup_session_new_with_options("timeout", kTimeoutSeconds, "idle-timeout", 60u,
                                           "user-agent", agent.c_str(), nullptr);
  soup_session_add_feature(session_, SOUP_SESSION_FEATURE(jar_));
}

ServiceProxy::~ServiceProxy() {
  g_signal_handlers_disconnect_by_data(jar_, this);
  soup_session_abort(session_);
  g_object_unref(session_);
  g_object_unref(jar_);
}

void ServiceProxy::forward(WebKitURISchemeRequest* request, const std::string& path_and_query) {
  const std::string target = origin_ + path_and_query;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  if (method == nullptr) method = "GET";

  GError* error = nullptr;
  GUri* uri = g_uri_parse(target.c_str(), static_cast<GUriFlags>(SOUP_HTTP_URI_FLAGS), &error);
  if (uri == nullptr) {
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  SoupMessage* message = soup_message_new_from_uri(method, uri);

  SoupMessageHeaders* out = soup_message_get_request_headers(message);
  if (SoupMessageHeaders* in = webkit_uri_scheme_request_get_http_headers(request)) {
    for (const char* name : kForwardedRequestHeaders) {
      if (const char* value = soup_message_headers_get_one(in, name)) {
        soup_message_headers_replace(out, name, value);
      }
    }
  }
  // The page cannot read the cross-site token cookie (it lives in this jar), so the shell sends it.
  GSList* cookies = soup_cookie_jar_get_cookie_list(jar_, uri, TRUE);
  for (GSList* item = cookies; item != nullptr; item = item->next) {
    auto* cookie = static_cast<SoupCookie*>(item->data);
    if (g_strcmp0(soup_cookie_get_name(cookie), "XSRF-TOKEN") == 0) {
      soup_message_headers_replace(out, "X-XSRF-TOKEN", soup_cookie_get_value(cookie));
    }
  }
  g_slist_free_full(cookies, reinterpret_cast<GDestroyNotify>(soup_cookie_free));
  g_uri_unref(uri);

  auto* exchange = new Exchange{this, WEBKIT_URI_SCHEME_REQUEST(g_object_ref(request)), message};
  GInputStream* body =
      method_has_body(method) ? webkit_uri_scheme_request_get_http_body(request) : nullptr;
  if (body == nullptr) {
    send(exchange);
    return;
  }
  exchange->body = g_memory_output_stream_new_resizable();
  g_output_stream_splice_async(
      exchange->body, body,
      static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                            G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
      G_PRIORITY_DEFAULT, nullptr, on_body_read, exchange);
  g_object_unref(body);
}

void ServiceProxy::on_body_read(GObject* source, GAsyncResult* result, gpointer data) {
  auto* exchange = static_cast<Exchange*>(data);
  GError* error = nullptr;
  if (g_output_stream_splice_finish(G_OUTPUT_STREAM(source), result, &error) < 0) {
    exchange->fail(error);
    g_error_free(error);
    delete exchange;
    return;
  }
  GBytes* bytes = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(exchange->body));
  const char* content_type = soup_message_headers_get_one(
      soup_message_get_request_headers(exchange->message), "Content-Type");
  const std::string type = content_type != nullptr ? content_type : "application/octet-stream";
  soup_message_set_request_body_from_bytes(exchange->message, type.c_str(), bytes);
  g_bytes_unref(bytes);
  exchange->proxy->send(exchange);
}

void ServiceProxy::send(Exchange* exchange) {
  soup_session_send_and_read_async(session_, exchange->message, G_PRIORITY_DEFAULT, nullptr,
                                   on_answer, exchange);
}

void ServiceProxy::on_answer(GObject* source, GAsyncResult* result, gpointer data) {
  auto* exchange = static_cast<Exchange*>(data);
  GError* error = nullptr;
  GBytes* body = soup_session_send_and_read_finish(SOUP_SESSION(source), result, &error);
  if (body == nullptr) {
    // Unreachable service, refused connection, time-out: the page's fetch fails as a network
    // error, which the interface treats as "no usable answer".
    exchange->fail(error);
    g_error_free(error);
    delete exchange;
    return;
  }

  SoupMessage* message = exchange->message;
  SoupMessageHeaders* answer_headers = soup_message_get_response_headers(message);
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_foreach(answer_headers, copy_response_header, headers);

  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, soup_message_get_status(message),
                                        soup_message_get_reason_phrase(message));
  const char* content_type = soup_message_headers_get_one(answer_headers, "Content-Type");
  webkit_uri_scheme_response_set_content_type(
      response, content_type != nullptr ? content_type : "application/octet-stream");
  webkit_uri_scheme_response_set_http_headers(response, headers);  // takes ownership
  webkit_uri_scheme_request_finish_with_response(exchange->request, response);

  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(body);
  delete exchange;
}

namespace {

struct CookieUpdate {
  SoupCookieJar* jar;
  SoupCookie* cookie;
};

gboolean store_with_lifetime(gpointer data) {
  auto* update = static_cast<CookieUpdate*>(data);
  soup_cookie_set_max_age(update->cookie, ServiceProxy::kSessionCookieMaxAge);
  soup_cookie_jar_add_cookie(update->jar, update->cookie);  // takes the cookie
  g_object_unref(update->jar);
  delete update;
  return G_SOURCE_REMOVE;
}

}  // namespace

void ServiceProxy::on_cookie_changed(SoupCookieJar* jar, SoupCookie*, SoupCookie* new_cookie,
                                     gpointer) {
  // The database jar only keeps cookies that expire. A cookie without an expiry (the usual form of
  // a session cookie) is stored again with a lifetime, outside this notification, so the jar is not
  // changed while it is reporting a change.
  if (new_cookie == nullptr || soup_cookie_get_expires(new_cookie) != nullptr) return;
  auto* update = new CookieUpdate{SOUP_COOKIE_JAR(g_object_ref(jar)), soup_cookie_copy(new_cookie)};
  g_idle_add(store_with_lifetime, update);
}

}  // namespace lx

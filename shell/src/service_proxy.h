#pragma once

#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <filesystem>
#include <string>

namespace lx {

// Forwards the page's requests for zo://app/api/v1/... to the configured service origin and
// answers them with the service's status, headers and body. The session cookie lives only here, in
// a persistent jar; the page never sees a cookie. Everything runs on the main loop, asynchronously.
class ServiceProxy {
 public:
  ServiceProxy(std::string origin, const std::filesystem::path& cookie_file);
  ~ServiceProxy();
  ServiceProxy(const ServiceProxy&) = delete;
  ServiceProxy& operator=(const ServiceProxy&) = delete;

  // `path_and_query` is the request's path (starting with /api/v1) and query, still URL-encoded.
  void forward(WebKitURISchemeRequest* request, const std::string& path_and_query);

  // Longer than any limit the interface sets on its own requests (15 s, uploads 120 s).
  static constexpr unsigned kTimeoutSeconds = 135;
  // Lifetime given to cookies the service sends without one, so that a sign-in outlives a restart
  // of the program (the service still decides how long the session itself is valid).
  static constexpr int kSessionCookieMaxAge = 30 * 24 * 3600;

 private:
  struct Exchange;
  static void on_body_read(GObject* source, GAsyncResult* result, gpointer data);
  static void on_answer(GObject* source, GAsyncResult* result, gpointer data);
  static void on_cookie_changed(SoupCookieJar* jar, SoupCookie* old_cookie, SoupCookie* new_cookie,
                                gpointer self);
  void send(Exchange* exchange);

  std::string origin_;
  SoupSession* session_ = nullptr;
  SoupCookieJar* jar_ = nullptr;
};

}  // namespace lx

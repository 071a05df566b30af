// A minimal browser for tests against the assembled service: it keeps cookies, sends the
// X-XSRF-TOKEN header from its XSRF-TOKEN cookie like the interface does, and seals bodies with
// the service's published key.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "common/clock.h"
#include "tests/sealing.h"

namespace lx::testing {

// Every request opens a new client through connect(), so the only state carried between requests
// is in these members. headers() turns that state into request headers and remember() folds each
// answer's cookies back in, so a new request method has to go through both.
class Browser {
 public:
  explicit Browser(int port, std::function<std::int64_t()> nowSeconds = {})
      : port_(port), nowSeconds_(std::move(nowSeconds)) {}

  // A plain name to value jar: path, domain and expiry are not kept, so every cookie goes out with
  // every request. Tests can edit it directly between requests.
  std::map<std::string, std::string> cookies;
  // Set to false, the XSRF-TOKEN cookie is still sent but the matching header is left out.
  bool sendXsrfHeader = true;
  // While unset, no Origin header is sent; an empty string would still send one, with an empty
  // value.
  std::optional<std::string> origin;
  // Set-Cookie lines of the last answer.
  std::vector<std::string> lastSetCookies;

  httplib::Result get(const std::string& path) {
    auto client = connect();
    return remember(client.Get(path.c_str(), headers()));
  }

  httplib::Result post(const std::string& path, const nlohmann::json& body) {
    auto client = connect();
    return remember(client.Post(path.c_str(), headers(), body.dump(), "application/json"));
  }

  httplib::Result patch(const std::string& path, const nlohmann::json& body) {
    auto client = connect();
    return remember(client.Patch(path.c_str(), headers(), body.dump(), "application/json"));
  }

  httplib::Result put(const std::string& path, const nlohmann::json& body) {
    auto client = connect();
    return remember(client.Put(path.c_str(), headers(), body.dump(), "application/json"));
  }

  httplib::Result del(const std::string& path) {
    auto client = connect();
    return remember(client.Delete(path.c_str(), headers()));
  }

  httplib::Result postEmpty(const std::string& path) {
    auto client = connect();
    return remember(client.Post(path.c_str(), headers(), "", "application/json"));
  }

  // Any method with a body sent as is (malformed JSON included).
  httplib::Result sendRaw(const std::string& method, const std::string& path,
                          const std::string& body) {
    auto client = connect();
    // The body is dropped for GET; the other methods send it unchanged under a JSON content type.
    if (method == "GET") return remember(client.Get(path.c_str(), headers()));
    if (method == "DELETE") {
      return remember(client.Delete(path.c_str(), headers(), body, "application/json"));
    }
    if (method == "PATCH") {
      return remember(client.Patch(path.c_str(), headers(), body, "application/json"));
    }
    if (method == "PUT") {
      return remember(client.Put(path.c_str(), headers(), body, "application/json"));
    }
    // Any other method name ends up here and goes out as a POST.
    return remember(client.Post(path.c_str(), headers(), body, "application/json"));
  }

  httplib::Result postSealed(const std::string& path, const nlohmann::json& body) {
    return sendSealed("POST", path, body.dump());
  }

  httplib::Result patchSealed(const std::string& path, const nlohmann::json& body) {
    return sendSealed("PATCH", path, body.dump());
  }

  // Any text sealed as is (no JSON, or JSON too deep for this side to parse).
  httplib::Result sendSealedText(const std::string& method, const std::string& path,
                                 const std::string& plain) {
    return sendSealed(method, path, plain);
  }

  // The local address to send from (another loopback address, say); empty: any.
  std::string sourceAddress;

  // Sent with every request (an `Idempotency-Key`, …); empty values are left out.
  std::map<std::string, std::string> extraHeaders;

  // Cookies set by the answer land in the jar through remember(), so later requests on this object
  // carry them.
  httplib::Result login(const std::string& username, const std::string& password) {
    return postSealed("/api/v1/auth/login", {{"username", username},
                                             {"password", password},
                                             {"rememberAccount", true},
                                             {"client", "web"}});
  }

 private:
  // Fetches the key list anew for each sealed request and uses its first entry, so the service
  // must be serving and publish at least one key. That fetch passes through remember() too:
  // cookies it sets already go out with the sealed request, while lastSetCookies ends up holding
  // only the lines of the sealed answer. Anything but PATCH is sent as POST.
  httplib::Result sendSealed(const std::string& method, const std::string& path,
                             const std::string& plain) {
    auto keys = get("/api/v1/common/jwe/public_keys");
    const auto jwk = nlohmann::json::parse(keys->body).at("keys").at(0);
    const auto key = publicKeyFromJwk(jwk);
    SealHeader header;
    header.kid = jwk.at("kid").get<std::string>();
    // With nowSeconds given, the issue time follows the test's own clock, so it agrees with a
    // service that runs on a clock the test moves; otherwise the system clock is used.
    header.iat =
        nowSeconds_
            ? nowSeconds_()
            : std::chrono::duration_cast<std::chrono::seconds>(systemClock()().time_since_epoch())
                  .count();
    auto client = connect();
    const auto sealed = seal(key.get(), header, plain);
    if (method == "PATCH") {
      return remember(client.Patch(path.c_str(), headers(), sealed, "application/jose"));
    }
    return remember(client.Post(path.c_str(), headers(), sealed, "application/jose"));
  }

  httplib::Client connect() const {
    httplib::Client client("127.0.0.1", port_);
    if (!sourceAddress.empty()) client.set_interface(sourceAddress);
    // A read that stalls for ten seconds ends in an empty Result, which remember() hands on to the
    // caller, instead of hanging the test.
    client.set_read_timeout(10, 0);
    return client;
  }

  httplib::Headers headers() const {
    httplib::Headers list;
    std::string cookieHeader;
    // Joins the jar into one header in name order, such as "a=1; b=2".
    for (const auto& [name, value] : cookies) {
      if (!cookieHeader.empty()) cookieHeader += "; ";
      cookieHeader += name;
      cookieHeader += '=';
      cookieHeader += value;
    }
    if (!cookieHeader.empty()) list.emplace("Cookie", cookieHeader);
    // The value is read from the jar at send time, so a token renewed by the last answer is used
    // at once. Without the cookie there is no header, even when sendXsrfHeader is true.
    if (const auto it = cookies.find("XSRF-TOKEN"); sendXsrfHeader && it != cookies.end()) {
      list.emplace("X-XSRF-TOKEN", it->second);
    }
    if (origin) list.emplace("Origin", *origin);
    for (const auto& [name, value] : extraHeaders) {
      if (!value.empty()) list.emplace(name, value);
    }
    return list;
  }

  httplib::Result remember(httplib::Result result) {
    // Cleared before the failure check, so a request without an answer does not leave the lines of
    // an earlier one behind.
    lastSetCookies.clear();
    if (!result) return result;
    // Set-Cookie may occur several times in one answer, so the whole range is read instead of a
    // single value.
    const auto [first, last] = result->headers.equal_range("Set-Cookie");
    for (auto it = first; it != last; ++it) {
      const std::string& line = it->second;
      lastSetCookies.push_back(line);
      const auto equals = line.find('=');
      const auto end = line.find(';');
      const std::string name = line.substr(0, equals);
      // For "XSRF-TOKEN=abc; Path=/", equals is 10 and end is 14, so three characters are taken,
      // "abc". With no semicolon, end is npos and the length runs past the line, so substr takes
      // the rest.
      const std::string value = line.substr(equals + 1, end - equals - 1);
      // A server deletes a cookie by expiring it, so Max-Age=0 or an empty value removes the
      // entry. Expires is not looked at.
      if (line.find("Max-Age=0") != std::string::npos || value.empty()) {
        cookies.erase(name);
      } else {
        cookies[name] = value;
      }
    }
    return result;
  }

  int port_;
  std::function<std::int64_t()> nowSeconds_;
};

}  // namespace lx::testing

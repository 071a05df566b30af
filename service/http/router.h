// Routes of the API: a method and a path pattern whose `{name}` segments capture parameters,
// each with its handler and body rules. Resource modules add theirs in one
// `register…Routes(Router&, …)` function. Paths outside /api/ go to the fallback handler (the
// web edition) for GET and HEAD.
#pragma once

#include <cstddef>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "http/api_error.h"
#include "http/reply.h"
#include "http/request.h"

namespace lx::http {

enum class Method { Get, Post, Put, Patch, Delete, Options };

std::optional<Method> parseMethod(std::string_view text);  // HEAD counts as GET
std::string_view methodName(Method method);

using Handler = std::function<Reply(Request&)>;

struct RouteOptions {
  // Media types accepted for a request body (compared without parameters such as charset).
  std::vector<std::string> accepts{"application/json"};
  // Largest body for this route; 0 means the server's limit.
  std::size_t maxBody = 0;
  // Callable without signing in (sign-in, registration, public profile, key set). Every other
  // route is refused with 401 to a caller without a valid session.
  bool isPublic = false;
  // The path carries a secret (a one-time token): the access log shows the route's pattern.
  bool secretPath = false;
  // Runs on the server's own few threads for slow work (password hashing), never on the
  // workers that serve every other call.
  bool slow = false;
};

struct Route {
  Method method;
  std::string pattern;
  Handler handler;
  RouteOptions options;

  struct Segment {
    std::string text;
    bool parameter;
  };
  std::vector<Segment> segments;
};

// An error thrown by a middleware or handler that is not an ApiError, turned into an answer
// (a store that stays locked: 503) instead of a 500.
struct Translated {
  ApiError error;
  HeaderList headers;
};
using ErrorTranslator = std::function<std::optional<Translated>(const std::exception&)>;

// Runs after the route is found and the body is read, before the handler; throws ApiError to
// refuse the request (sessions, permissions and CSRF checks plug in here).
using Middleware = std::function<void(Request&, const Route&)>;

class Router {
 public:
  static constexpr std::string_view kApiPrefix = "/api/";

  // Throws std::logic_error for a malformed pattern or a second route of the same shape.
  void add(Method method, std::string pattern, Handler handler, RouteOptions options = {});
  void get(std::string pattern, Handler handler, RouteOptions options = {});
  void post(std::string pattern, Handler handler, RouteOptions options = {});
  void put(std::string pattern, Handler handler, RouteOptions options = {});
  void patch(std::string pattern, Handler handler, RouteOptions options = {});
  void del(std::string pattern, Handler handler, RouteOptions options = {});

  void use(Middleware middleware) { middleware_.push_back(std::move(middleware)); }
  // Replaces the handler of every route added so far with wrap(route, handler): for steps that
  // follow a handler's success (audit lines). Call it once every route is added.
  void wrapHandlers(const std::function<Handler(const Route&, Handler)>& wrap);
  const std::vector<Middleware>& middleware() const { return middleware_; }

  void setErrorTranslator(ErrorTranslator translator) { translator_ = std::move(translator); }
  std::optional<Translated> translate(const std::exception& error) const {
    return translator_ ? translator_(error) : std::nullopt;
  }

  // Answers GET and HEAD outside /api/.
  void setFallback(Handler handler) { fallback_ = std::move(handler); }
  const Handler& fallback() const { return fallback_; }

  struct Match {
    const Route* route = nullptr;  // null: no route for this method
    PathParams params;
    std::vector<Method> allowed;  // methods that the path has when the method did not match
  };
  // The most specific route: a literal segment wins over a parameter at the first difference.
  Match match(Method method, std::string_view path) const;

  static bool isApiPath(std::string_view path);
  // The largest body any route accepts (for the server's hard limit).
  std::size_t largestBodyLimit(std::size_t serverLimit) const;

 private:
  std::vector<Route> routes_;
  std::vector<Middleware> middleware_;
  Handler fallback_;
  ErrorTranslator translator_;
};

}  // namespace lx::http

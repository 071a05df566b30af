/*
 * Keeps the API's routes in a flat list and finds the one that serves a method and path. add cuts
 * a pattern into literal and parameter segments with splitPath and refuses a second route of the
 * same shape; match cuts the path the same way and compares part by part. Match results point into
 * that list, so routes must all be added before matching starts.
 */
#include "http/router.h"

#include <algorithm>
#include <stdexcept>

namespace lx::http {

namespace {

// A trailing slash yields a last empty part: "/api/a/" gives "api", "a" and "". Text not starting
// with a slash gives no parts. The views point into the caller's text, which must outlive them.
std::vector<std::string_view> splitPath(std::string_view path) {
  std::vector<std::string_view> parts;
  if (path.empty() || path.front() != '/') return parts;
  path.remove_prefix(1);
  while (true) {
    const auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) break;
    path.remove_prefix(slash + 1);
  }
  return parts;
}

// Parameter names are ignored: /api/a/{x} and /api/a/{y} fit the same paths, so match could not
// choose between them.
bool sameShape(const Route& a, const Route& b) {
  if (a.method != b.method || a.segments.size() != b.segments.size()) return false;
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    const auto& x = a.segments[i];
    const auto& y = b.segments[i];
    if (x.parameter != y.parameter || (!x.parameter && x.text != y.text)) return false;
  }
  return true;
}

// True when `a` is more specific than `b`: a literal where `b` has a parameter, first.
bool moreSpecific(const Route& a, const Route& b) {
  // Both routes already fit one path and so have equal segment counts. For /api/a/b, /api/a/{x}
  // beats /api/{y}/b at the second segment, whatever follows.
  for (std::size_t i = 0; i < a.segments.size(); ++i) {
    if (a.segments[i].parameter != b.segments[i].parameter) return !a.segments[i].parameter;
  }
  return false;
}

}  // namespace

std::optional<Method> parseMethod(std::string_view text) {
  if (text == "GET" || text == "HEAD") return Method::Get;
  if (text == "POST") return Method::Post;
  if (text == "PUT") return Method::Put;
  if (text == "PATCH") return Method::Patch;
  if (text == "DELETE") return Method::Delete;
  if (text == "OPTIONS") return Method::Options;
  return std::nullopt;
}

std::string_view methodName(Method method) {
  switch (method) {
    case Method::Get:
      return "GET";
    case Method::Post:
      return "POST";
    case Method::Put:
      return "PUT";
    case Method::Patch:
      return "PATCH";
    case Method::Delete:
      return "DELETE";
    case Method::Options:
      return "OPTIONS";
  }
  return "GET";
}

void Router::add(Method method, std::string pattern, Handler handler, RouteOptions options) {
  if (!isApiPath(pattern)) throw std::logic_error("routes live under /api/: " + pattern);
  Route route{method, std::move(pattern), std::move(handler), std::move(options), {}};
  // The pattern argument has been moved from, so the text is read from the route, which also backs
  // the views of splitPath.
  const std::string& text = route.pattern;
  for (auto part : splitPath(text)) {
    // {id} becomes a parameter named id; {} is too short to be one and is refused below for its
    // braces.
    const bool parameter = part.size() > 2 && part.front() == '{' && part.back() == '}';
    if (part.empty() || (!parameter && part.find_first_of("{}") != std::string_view::npos)) {
      throw std::logic_error("malformed route pattern: " + text);
    }
    route.segments.push_back(
        {std::string(parameter ? part.substr(1, part.size() - 2) : part), parameter});
  }
  for (const auto& existing : routes_) {
    if (sameShape(existing, route)) {
      throw std::logic_error("two routes for " + std::string(methodName(method)) + " " + text);
    }
  }
  routes_.push_back(std::move(route));
}

void Router::wrapHandlers(const std::function<Handler(const Route&, Handler)>& wrap) {
  // The old handler is moved out before wrap runs, so wrap must use its second argument, not
  // route.handler.
  for (auto& route : routes_) route.handler = wrap(route, std::move(route.handler));
}

void Router::get(std::string pattern, Handler handler, RouteOptions options) {
  add(Method::Get, std::move(pattern), std::move(handler), std::move(options));
}
void Router::post(std::string pattern, Handler handler, RouteOptions options) {
  add(Method::Post, std::move(pattern), std::move(handler), std::move(options));
}
void Router::put(std::string pattern, Handler handler, RouteOptions options) {
  add(Method::Put, std::move(pattern), std::move(handler), std::move(options));
}
void Router::patch(std::string pattern, Handler handler, RouteOptions options) {
  add(Method::Patch, std::move(pattern), std::move(handler), std::move(options));
}
void Router::del(std::string pattern, Handler handler, RouteOptions options) {
  add(Method::Delete, std::move(pattern), std::move(handler), std::move(options));
}

Router::Match Router::match(Method method, std::string_view path) const {
  Match result;
  const auto parts = splitPath(path);
  for (const auto& route : routes_) {
    if (route.segments.size() != parts.size()) continue;
    bool fits = true;
    for (std::size_t i = 0; i < parts.size() && fits; ++i) {
      const auto& segment = route.segments[i];
      // A parameter needs at least one character, so /api/a/ does not reach /api/a/{x}.
      fits = segment.parameter ? !parts[i].empty() : segment.text == parts[i];
    }
    if (!fits) continue;
    if (route.method != method) {
      if (std::find(result.allowed.begin(), result.allowed.end(), route.method) ==
          result.allowed.end()) {
        result.allowed.push_back(route.method);
      }
      continue;
    }
    if (result.route == nullptr || moreSpecific(route, *result.route)) result.route = &route;
  }
  if (result.route != nullptr) {
    // Other methods matter only when none matched. Parameters are filled here, once the winner is
    // settled, because a later route may replace an earlier candidate.
    result.allowed.clear();
    for (std::size_t i = 0; i < parts.size(); ++i) {
      const auto& segment = result.route->segments[i];
      if (segment.parameter) result.params.emplace_back(segment.text, std::string(parts[i]));
    }
  }
  return result;
}

bool Router::isApiPath(std::string_view path) {
  // /api itself counts, as the prefix without its last slash; /apix does not.
  return path.rfind(kApiPrefix, 0) == 0 || path == kApiPrefix.substr(0, kApiPrefix.size() - 1);
}

std::size_t Router::largestBodyLimit(std::size_t serverLimit) const {
  std::size_t largest = serverLimit;
  // A maxBody of 0 cannot raise the result: a server limit of 1000 with routes of 0 and 5000 gives
  // 5000.
  for (const auto& route : routes_) largest = std::max(largest, route.options.maxBody);
  return largest;
}

}  // namespace lx::http

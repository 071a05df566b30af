// One store's cookies on its trading platform, as the login machine keeps them between relayed
// requests: the name=value pairs its Set-Cookie answers left (a store talks to one platform, so
// domain and path are not told apart), sent back as one Cookie header.
#pragma once

#include <nlohmann/json.hpp>

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace lx::agent {

class CookieJar {
 public:
  // Takes the Set-Cookie lines among an answer's headers; an expired or emptied cookie leaves
  // the jar. True when the jar changed.
  bool take(const std::vector<std::pair<std::string, std::string>>& answerHeaders);
  // "a=1; b=2"; empty for an empty jar.
  std::string cookieHeader() const;
  bool empty() const { return cookies_.empty(); }

  nlohmann::json toJson() const;
  static CookieJar fromJson(const nlohmann::json& stored);

 private:
  std::map<std::string, std::string> cookies_;
};

}  // namespace lx::agent

/*
 * Speaks to the service in two ways. signUp() plays a web client through one Session, whose
 * cookies tie its requests together, and ends with a machine token; poll() and giveResult() then
 * send only that token. Each request builds its own HTTP client, so the pool's threads share
 * nothing but the constant origin_.
 */
#include "service_client.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <map>

#include "agent_log.h"
#include "jwe/sealer.h"

namespace lx::agent {

namespace {

using nlohmann::json;

// The machine's poll waits no longer than this for the service.
constexpr int kServiceTimeoutSeconds = 20;

httplib::Client clientFor(const std::string& origin) {
  httplib::Client client(origin);
  client.set_connection_timeout(5, 0);
  // A poll the service holds silently past this limit counts as unreachable, so poll()'s waitMs
  // has to stay well below it.
  client.set_read_timeout(kServiceTimeoutSeconds, 0);
  client.set_write_timeout(kServiceTimeoutSeconds, 0);
  return client;
}

std::string unreachable(const std::string& origin, const httplib::Result& result) {
  return "无法连接服务 " + origin + "：" + httplib::to_string(result.error());
}

// The service's own message of a refusal, or the status.
std::string refusal(const httplib::Response& response) {
  // An answer that is not JSON, such as a proxy's HTML page, falls through to the status text.
  const auto body = json::parse(response.body, nullptr, false);
  if (body.is_object() && body.contains("message") && body["message"].is_string()) {
    return body["message"].get<std::string>();
  }
  return "服务返回 HTTP " + std::to_string(response.status);
}

// The web client's side of a sign-in: cookies kept across requests and the XSRF header.
class Session {
 public:
  explicit Session(const std::string& origin) : origin_(origin) {}

  httplib::Result get(const std::string& path) {
    auto client = clientFor(origin_);
    return remember(client.Get(path, headers()));
  }

  httplib::Result post(const std::string& path, const std::string& body,
                       const std::string& contentType) {
    auto client = clientFor(origin_);
    return remember(client.Post(path, headers(), body, contentType));
  }

  // The answer of a request that must succeed; an AgentError with the service's message else.
  const httplib::Response& expect(const httplib::Result& result, const std::string& step) const {
    // Checked first, because without an answer there is no response to dereference. Redirects
    // count as failures below, as the limit is 300.
    if (!result) throw AgentError(unreachable(origin_, result));
    if (result->status >= 300) throw AgentError(step + "失败：" + refusal(*result));
    return *result;
  }

 private:
  httplib::Headers headers() const {
    httplib::Headers list;
    std::string cookieHeader;
    for (const auto& [name, value] : cookies_) {
      if (!cookieHeader.empty()) cookieHeader += "; ";
      cookieHeader += name + "=" + value;
    }
    if (!cookieHeader.empty()) list.emplace("Cookie", cookieHeader);
    // The service's XSRF cookie is repeated as a header on each request; until the service has set
    // it, the header is left out.
    if (const auto xsrf = cookies_.find("XSRF-TOKEN"); xsrf != cookies_.end()) {
      list.emplace("X-XSRF-TOKEN", xsrf->second);
    }
    list.emplace("User-Agent", std::string("zo-zoradovu-agent/") + LX_AGENT_VERSION);
    return list;
  }

  httplib::Result remember(httplib::Result result) {
    if (!result) return result;
    // Set-Cookie may occur several times, and a plain lookup would give only one of them.
    const auto [first, last] = result->headers.equal_range("Set-Cookie");
    for (auto it = first; it != last; ++it) {
      const std::string& line = it->second;
      const auto equals = line.find('=');
      if (equals == std::string::npos) continue;
      const auto end = line.find(';');
      const auto name = line.substr(0, equals);
      // For "a=1; Path=/", equals is 1 and end is 3, so one character is taken: "1". Without a
      // semicolon the value runs to the end of the line.
      const auto value = line.substr(equals + 1, end == std::string::npos ? end : end - equals - 1);
      if (value.empty() || line.find("Max-Age=0") != std::string::npos) {
        cookies_.erase(name);
      } else {
        cookies_[name] = value;
      }
    }
    return result;
  }

  std::string origin_;
  std::map<std::string, std::string> cookies_;
};

std::string bearer(const std::string& token) { return "Bearer " + token; }

}  // namespace

// Paths start with a slash, so trailing ones are dropped here. It also lets run() match a saved
// registration by plain comparison, however the address was typed.
ServiceClient::ServiceClient(std::string origin) : origin_(std::move(origin)) {
  while (origin_.ends_with('/')) origin_.pop_back();
}

// The order matters: the key is needed to seal the login, the login's cookies open the workspace
// calls, and the workspace must be settled before the machine is registered. A failed step throws,
// and nothing is stored here; the caller saves the returned registration.
Registration ServiceClient::signUp(const SignUp& form) const {
  Session session(origin_);
  // expect() returns a reference into the temporary result, so the body has to be used within this
  // same statement.
  const auto keys = json::parse(
      session.expect(session.get("/api/v1/common/jwe/public_keys"), "读取服务公钥").body, nullptr,
      false);
  if (!keys.is_object() || !keys.contains("keys") || !keys["keys"].is_array() ||
      keys["keys"].empty()) {
    throw AgentError("服务没有提供加密公钥");
  }
  // The first key offered is used, and its kid goes into the header to tell the service which one
  // that was.
  const auto& jwk = keys["keys"][0];
  jwe::SealHeader header;
  header.kid = jwk.value("kid", "");
  header.iat = std::chrono::duration_cast<std::chrono::seconds>(
                   std::chrono::system_clock::now().time_since_epoch())
                   .count();
  const json login = {{"username", form.user},
                      {"password", form.password},
                      {"rememberAccount", false},
                      {"client", "desktop"}};
  std::string sealed;
  try {
    sealed = jwe::seal(jwe::publicKeyFromJwk(jwk).get(), header, login.dump());
  } catch (const std::runtime_error& error) {
    throw AgentError(std::string("无法加密登录请求：") + error.what());
  }
  session.expect(session.post("/api/v1/auth/login", sealed, "application/jose"), "登录");

  const auto listed = json::parse(
      session.expect(session.get("/api/v1/auth/workspaces"), "读取工作空间").body, nullptr, false);
  // A missing list counts as empty and does not stop the sign-up; only several workspaces without
  // a chosen one do.
  const auto items = listed.is_object() ? listed.value("items", json::array()) : json::array();
  // A given tenant is entered without looking it up in the list, leaving the service to refuse a
  // wrong one.
  if (form.tenant) {
    session.expect(session.post("/api/v1/auth/tenant", json({{"tenantId", *form.tenant}}).dump(),
                                "application/json"),
                   "进入工作空间");
  } else if (items.size() > 1) {
    std::string choices;
    for (const auto& item : items) {
      // The id comes first, as that is what --tenant takes; the label falls back to tenantName.
      choices += "\n  " + item.value("tenantId", std::string()) + "  " +
                 item.value("label", item.value("tenantName", std::string()));
    }
    throw AgentError("该账号属于多个工作空间，请用 --tenant 指定要登录的工作空间：" + choices);
  }

  const auto created = json::parse(
      session
          .expect(session.post(
                      "/api/v1/agents/sessions",
                      json({{"deviceName", form.deviceName}, {"version", LX_AGENT_VERSION}}).dump(),
                      "application/json"),
                  "登记登录机")
          .body,
      nullptr, false);
  // origin_ is kept with the token because run() reuses a saved token only for the same origin.
  Registration registration{origin_, created.value("deviceId", ""), created.value("token", "")};
  if (registration.token.empty()) throw AgentError("服务没有返回登录机凭证");
  // The web session was only the way to the token.
  (void)session.post("/api/v1/auth/logout", "{}", "application/json");
  // The logout's outcome is ignored: the token is already in hand, and a failure there must not
  // undo the sign-up.
  return registration;
}

Poll ServiceClient::poll(const std::string& token, int waitMs) const {
  auto client = clientFor(origin_);
  const auto path = waitMs > 0 ? "/api/v1/agent/commands?waitMs=" + std::to_string(waitMs)
                               : std::string("/api/v1/agent/commands");
  const auto result = client.Get(path, {{"Authorization", bearer(token)}});
  if (!result) throw std::runtime_error(unreachable(origin_, result));
  // Only a 401 sets the flag that makes run() forget the registration and sign up again; after
  // other failures it keeps the token and, unless started with --once, retries.
  if (result->status == 401) throw AgentError(refusal(*result), true);
  if (result->status != 200) throw AgentError("读取命令失败：" + refusal(*result));
  const auto body = json::parse(result->body, nullptr, false);
  Poll poll;
  // An unreadable answer counts as a poll without commands, with the default wait of 1000 ms.
  if (!body.is_object()) return poll;
  if (const auto commands = body.find("commands"); commands != body.end() && commands->is_array()) {
    for (const auto& command : *commands) {
      // Other values are dropped here because run() and carryOut() look up fields by name.
      if (command.is_object()) poll.commands.push_back(command);
    }
  }
  if (const auto after = body.find("pollAfterMs"); after != body.end() && after->is_number()) {
    // 0 becomes 10 and 90000 becomes 60000, so an odd answer can neither make the loop spin nor
    // silence the machine for long.
    poll.pollAfterMs = std::clamp(after->get<int>(), 10, 60000);
  }
  return poll;
}

// Makes one attempt and logs a failure instead of throwing or retrying. Pool threads call this
// outside the job's try block, and run() ignores the returned value.
bool ServiceClient::giveResult(const std::string& token, const std::string& commandId,
                               const json& result) const {
  auto client = clientFor(origin_);
  const auto answer =
      client.Post("/api/v1/agent/commands/" + commandId + "/result",
                  {{"Authorization", bearer(token)}}, result.dump(), "application/json");
  if (!answer) {
    logLine("命令 " + commandId + " 的结果未送达：" + unreachable(origin_, answer));
    return false;
  }
  if (answer->status != 204 && answer->status != 200) {
    logLine("命令 " + commandId + " 的结果未被接受：" + refusal(*answer));
    return false;
  }
  return true;
}

}  // namespace lx::agent

/*
 * Carries out one leased command: carryOut() picks the handler by kind, and relay() checks the
 * body, sends the request and packs the platform's answer. Refusals and failed requests come back
 * as {ok: false} results, not exceptions. The shared AgentState is touched twice per relay, to
 * read the store's cookies before sending and to keep new ones after.
 */
#include "relay.h"

#include <algorithm>
#include <chrono>
#include <string>

#include "agent_log.h"
#include "platform_gateway/transport.h"

namespace lx::agent {

namespace {

using nlohmann::json;

// The longest a relayed request may wait for the platform, whatever the command asks.
constexpr std::chrono::milliseconds kLongestWait{120000};

json failed(const std::string& error) { return {{"ok", false}, {"result", {{"error", error}}}}; }

// A missing field and one of another type both read as empty, so callers need only check for an
// empty string.
std::string text(const json& body, const char* name) {
  const auto found = body.find(name);
  return found != body.end() && found->is_string() ? found->get<std::string>() : std::string();
}

json relay(const std::string& id, const json& body, AgentState& state) {
  if (!body.is_object()) return failed("命令内容无效");
  platform_gateway::HttpCall call;
  const auto storeId = text(body, "storeId");
  call.method = text(body, "method");
  call.url = text(body, "url");
  call.body = text(body, "body");
  call.contentType = text(body, "contentType");
  if (call.method.empty() || call.url.empty()) return failed("命令内容无效");
  if (const auto timeout = body.find("timeoutMs");
      timeout != body.end() && timeout->is_number_integer() && timeout->get<std::int64_t>() > 0) {
    // A wish of 300000 ms becomes 120000, and 5000 stays. When the field is missing, zero or
    // negative, the call keeps the timeout it was built with.
    call.timeout = std::min(std::chrono::milliseconds(timeout->get<std::int64_t>()), kLongestWait);
  }
  bool carriesCookie = false;
  if (const auto headers = body.find("headers"); headers != body.end() && headers->is_array()) {
    for (const auto& pair : *headers) {
      if (!pair.is_array() || pair.size() != 2 || !pair[0].is_string() || !pair[1].is_string()) {
        // One malformed header refuses the whole command before anything is sent.
        return failed("命令内容无效");
      }
      const auto name = pair[0].get<std::string>();
      // Remembered so that the stored cookies are not added as a second Cookie header below.
      carriesCookie = carriesCookie || platform_gateway::sameHeaderName(name, "Cookie");
      call.headers.emplace_back(name, pair[1].get<std::string>());
    }
  }
  // The store's own sign-in is kept here; the service sends one only when it holds it.
  if (!carriesCookie && !storeId.empty()) {
    if (auto cookies = state.cookieHeader(storeId); !cookies.empty()) {
      call.headers.emplace_back("Cookie", std::move(cookies));
    }
  }

  // The steady clock keeps the duration right when the system time is adjusted.
  const auto started = std::chrono::steady_clock::now();
  const auto answer = platform_gateway::DirectTransport().send(call);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - started)
                        .count();
  // The log names the request without its query: it may carry the platform's tokens.
  const auto path = call.url.substr(0, call.url.find('?'));
  if (!answer.answered) {
    logLine("转发 " + id + " " + call.method + " " + path + " 失败：" + answer.error + "（" +
            std::to_string(took) + " ms）");
    return failed(answer.error.empty() ? "未收到平台响应" : answer.error);
  }
  // Runs for any HTTP status, since an error answer can set or end cookies too.
  if (!storeId.empty()) state.takeCookies(storeId, answer.headers);
  logLine("转发 " + id + " " + call.method + " " + path + " → " + std::to_string(answer.status) +
          "（" + std::to_string(took) + " ms）");
  json headers = json::array();
  // Each header becomes a two-element array such as ["Set-Cookie", "a=1"]. An object keyed by name
  // would lose repeated headers.
  for (const auto& [name, value] : answer.headers) headers.push_back({name, value});
  return {{"ok", true},
          {"result", {{"status", answer.status}, {"headers", headers}, {"body", answer.body}}}};
}

}  // namespace

json carryOut(const json& command, AgentState& state) {
  const auto id = text(command, "id");
  const auto kind = text(command, "kind");
  const auto found = command.find("body");
  // A command without a body gets an empty object, which relay() then refuses for its missing
  // method.
  const json body = found == command.end() ? json::object() : *found;
  if (kind == "relay") return relay(id, body, state);
  if (kind == "show-window") {
    logLine("收到显示窗口的请求：此版本的登录机没有窗口");
    return {{"ok", true}, {"result", json::object()}};
  }
  logLine("命令 " + id + " 的类型不受支持：" + kind);
  // Still a normal result, so run() reports it to the service like any other.
  return failed(kUnsupportedCommand);
}

}  // namespace lx::agent

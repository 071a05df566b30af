/*
 * Serves two marketplace dialects, their browser pages and a control API over HTTP, all in front
 * of one Platform object that holds the rules. An API call passes through api() or
 * apiWithResponse(): meetFault() may end it first; otherwise the handler reads the session and
 * input, calls platform_ and reshapes the neutral record, and sendOk() or sendRefusal() wraps the
 * outcome in the dialect's envelope. Page and control routes register on http_ without the fault
 * step, so injected faults do not touch them. The constructor builds platform_ and registers the
 * routes; after that bind() must come before run(), and start() does both with a background thread
 * that stop() joins.
 */
#include "server.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "catalogue.h"
#include "pages.h"

namespace sandbox {
namespace {

using httplib::Request;
using httplib::Response;
using nlohmann::json;

// These strings are the platform keys handed to platform_ and faults_, and routePages() also
// builds its URL prefix from them. The API routes spell the same words out in their patterns, so a
// renamed key would split a platform's pages from its API.
constexpr const char* kPx = "pangxie";
constexpr const char* kPz = "panzhi";

// ---- answers ----

void sendJson(Response& res, int status, const json& body) {
  res.status = status;
  // dump() throws a json::exception on text that is not valid UTF-8. The API and control wrappers
  // call this inside their try blocks, so such a failure still ends as a refusal.
  res.set_content(body.dump(), "application/json; charset=utf-8");
}

// The codes travel in the body while sendRefusal() keeps the HTTP status at 200, so the code alone
// tells a client that the call failed. Since 0 means success in sendOk(), no case may return 0.
int pangxieCode(Refusal refusal) {
  switch (refusal) {
    case Refusal::SessionInvalid:
      return 1001;
    case Refusal::LoginFailed:
      return 1002;
    case Refusal::LoginRefused:
      return 1003;
    case Refusal::BadInput:
      return 2001;
    case Refusal::GameNotFound:
      return 2002;
    case Refusal::NotFound:
      return 3001;
    case Refusal::WrongState:
      return 3002;
    case Refusal::AuthNotFound:
      return 3101;
    case Refusal::AuthNotReady:
      return 3102;
    case Refusal::AuthUsed:
      return 3103;
    case Refusal::AuthExpired:
      return 3104;
  }
  // Reached only by a value outside the enum. With no default label in the switch, a compiler can
  // warn when a new Refusal lacks a case here.
  return 2001;
}

// Pairs the HTTP status with the text code, because this dialect signals a refusal in both places.
// WrongState, for example, becomes status 409 with STATUS_NOT_ALLOWED in the body.
std::pair<int, std::string> panzhiCode(Refusal refusal) {
  switch (refusal) {
    case Refusal::SessionInvalid:
      return {401, "TOKEN_INVALID"};
    case Refusal::LoginFailed:
      return {400, "LOGIN_FAILED"};
    case Refusal::LoginRefused:
      return {403, "LOGIN_FORBIDDEN"};
    case Refusal::BadInput:
      return {400, "PARAM_INVALID"};
    case Refusal::GameNotFound:
      return {404, "GAME_NOT_FOUND"};
    case Refusal::NotFound:
      return {404, "PRODUCT_NOT_FOUND"};
    case Refusal::WrongState:
      return {409, "STATUS_NOT_ALLOWED"};
    case Refusal::AuthNotFound:
      return {404, "AUTH_NOT_FOUND"};
    case Refusal::AuthNotReady:
      return {409, "AUTH_NOT_READY"};
    case Refusal::AuthUsed:
      return {409, "AUTH_USED"};
    case Refusal::AuthExpired:
      return {410, "QR_EXPIRED"};
  }
  return {400, "PARAM_INVALID"};
}

// One dialect marks success with code 0 and puts the payload in data; the other uses success true
// and result. Handlers return just the payload and never build this envelope themselves.
void sendOk(const std::string& platform, Response& res, const json& data) {
  if (platform == kPx) {
    sendJson(res, 200, {{"code", 0}, {"msg", "ok"}, {"data", data}});
  } else {
    sendJson(res, 200, {{"success", true}, {"result", data}});
  }
}

void sendRefusal(const std::string& platform, Response& res, Refusal refusal,
                 const std::string& message) {
  if (platform == kPx) {
    sendJson(res, 200, {{"code", pangxieCode(refusal)}, {"msg", message}});
    return;
  }
  const auto [status, code] = panzhiCode(refusal);
  // A refused session gets one fixed sentence in this dialect, whatever message the error carried.
  // Other refusals keep their own text.
  const auto text = refusal == Refusal::SessionInvalid ? "登录状态已失效，请重新登录" : message;
  sendJson(res, status, {{"success", false}, {"errorCode", code}, {"errorMsg", text}});
}

// Builds the id that control() puts into error answers: 64 random bits as 16 hex digits with
// leading zeros, 17 bytes with the terminator, which fits the buffer of 20.
std::string requestId() {
  static std::mt19937_64 random{std::random_device{}()};
  static std::mutex mutex;
  // Requests run on several workers and share this one generator, whose state changes with each
  // draw, so draws have to be serialised.
  const std::lock_guard lock(mutex);
  char buffer[20];
  std::snprintf(buffer, sizeof buffer, "%016llx", static_cast<unsigned long long>(random()));
  return buffer;
}

// Closes the request's connection without an answer: the socket whose peer is the request's
// remote end and whose local port is the request's local port is shut down, so the client sees
// the connection end with nothing read.
void dropConnection(const Request& req) {
  // httplib gives a handler no access to its socket, so the descriptor is found by probing
  // numbers. The search starts at 3 because 0 to 2 are the standard streams, and a descriptor
  // numbered 4096 or above is not found.
  for (int fd = 3; fd < 4096; ++fd) {
    sockaddr_storage peer{};
    socklen_t peerSize = sizeof peer;
    // Fails for closed numbers, for ordinary files and for the listening socket, which has no
    // peer. Those are skipped, which leaves connected sockets.
    if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) {
      continue;
    }
    sockaddr_storage local{};
    socklen_t localSize = sizeof local;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) {
      continue;
    }
    // Ports are stored in network byte order, hence ntohs. Other address families, such as Unix
    // sockets, give -1, which equals no real port.
    const auto portOf = [](const sockaddr_storage& address) {
      if (address.ss_family == AF_INET) {
        return static_cast<int>(ntohs(reinterpret_cast<const sockaddr_in&>(address).sin_port));
      }
      if (address.ss_family == AF_INET6) {
        return static_cast<int>(ntohs(reinterpret_cast<const sockaddr_in6&>(address).sin6_port));
      }
      return -1;
    };
    // Both ports have to agree: the local port alone is shared by the server's connections, and
    // the remote port alone could belong to some other socket of the process. Addresses are not
    // compared.
    if (portOf(peer) == req.remote_port && portOf(local) == req.local_port) {
      // Lingering switched on with a timeout of zero makes the later close discard unsent data and
      // reset the connection instead of ending it in an orderly way.
      linger hard{1, 0};
      setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
      // Shuts the socket down but does not close it, since httplib still owns the descriptor and
      // closes it after the handler. Closing it here would free the number, and httplib's own
      // close could then hit an unrelated connection that had reused it.
      shutdown(fd, SHUT_RDWR);
      return;
    }
  }
}

// Reads the body for API handlers. An empty body counts as an empty object, so missing fields are
// reported later by whoever needs them; an array, a bare value or broken JSON is refused as
// BadInput.
json parseBody(const Request& req) {
  if (req.body.empty()) {
    return json::object();
  }
  try {
    auto body = json::parse(req.body);
    if (!body.is_object()) {
      throw PlatformError(Refusal::BadInput, "请求体必须是 JSON 对象");
    }
    return body;
  } catch (const json::parse_error&) {
    throw PlatformError(Refusal::BadInput, "请求体不是有效的 JSON");
  }
}

// A missing key and an explicit null both come back as an empty string, so callers cannot tell
// them apart from an empty text. Any other non-text value is refused by naming the key, instead of
// surfacing as a general type error.
std::string textField(const json& body, const char* key) {
  if (!body.contains(key) || body.at(key).is_null()) {
    return "";
  }
  if (!body.at(key).is_string()) {
    throw PlatformError(Refusal::BadInput, std::string(key) + " 必须是文本");
  }
  return body.at(key).get<std::string>();
}

// Reads a 1-based paging parameter. The fallback applies only when the parameter is absent; a
// present but empty one is refused, as is a value above max, which is never clamped.
int64_t pageNumber(const Request& req, const char* key, int64_t fallback, int64_t max) {
  if (!req.has_param(key)) {
    return fallback;
  }
  const auto text = req.get_param_value(key);
  // Checking for digits only, and at most six of them, before the conversion means stoll can
  // neither throw nor overflow. Signs, spaces and decimals fail here; six digits are enough for
  // the largest limit in use, 100000.
  if (text.empty() || text.size() > 6 ||
      text.find_first_not_of("0123456789") != std::string::npos) {
    throw PlatformError(Refusal::BadInput, std::string(key) + " 必须是正整数");
  }
  const auto value = std::stoll(text);
  if (value < 1 || value > max) {
    throw PlatformError(Refusal::BadInput, std::string(key) + " 超出范围");
  }
  return value;
}

std::string cookie(const Request& req, const std::string& name) {
  const auto header = req.get_header_value("Cookie");
  // The name must stand at the start of the header or after a semicolon, so a cookie whose name
  // merely ends in the wanted one does not match. The value runs up to the next semicolon. The
  // name goes into the regex unescaped, so it must hold no special characters.
  const std::regex pattern("(?:^|;\\s*)" + name + "=([^;]*)");
  std::smatch match;
  if (std::regex_search(header, match, pattern)) {
    return match[1].str();
  }
  return "";
}

// "2026-12-16 18:58:09" in Beijing time, as 盼之 writes times.
json panzhiTime(const json& ms) {
  if (!ms.is_number()) {
    return nullptr;
  }
  // Shifting the seconds by eight hours and then formatting as UTC gives Beijing time without
  // depending on the machine's time zone. For example, 0 ms becomes 28800 seconds and prints as
  // 1970-01-01 08:00:00. Milliseconds are cut off.
  const std::time_t seconds =
      static_cast<std::time_t>(ms.get<int64_t>() / 1000 + int64_t{8} * 3600);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[32];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &parts);
  return buffer;
}

// An address the catalogue keeps as a path under the sandbox, answered with the request's host.
json address(const json& value, const std::string& base) {
  // Only text that begins with a slash gets the base in front. Full addresses, null and other
  // values pass through unchanged.
  if (value.is_string() && value.get<std::string>().rfind('/', 0) == 0) {
    return base + value.get<std::string>();
  }
  return value;
}

// One page of a list; a page past the end is empty.
json pageOf(const std::vector<json>& items, int64_t page, int64_t pageSize) {
  const auto total = static_cast<int64_t>(items.size());
  // Both ends are clamped to the item count. With 45 items and a page size of 20, page 3 covers 40
  // to 45, and page 4 gets 45 for both ends and so is empty. The page must be at least 1, which
  // pageNumber() ensures, or begin would turn negative.
  const auto begin = std::min(total, (page - 1) * pageSize);
  const auto end = std::min(total, begin + pageSize);
  return json(std::vector<json>(items.begin() + begin, items.begin() + end));
}

// ---- 螃蟹 shapes ----

json pangxieGoods(const json& product, const std::string& base) {
  // Price stays in cents and times stay in epoch milliseconds in this dialect. The game password
  // is left out of the answer on purpose of keeping it inside the record. A missing field makes
  // at() throw, except listedAt, which is sent as null when the record lacks it. The url has to
  // fit the product page pattern in routePages().
  return {{"goodsId", product.at("id")},
          {"goodsCode", product.at("code")},
          {"gameCode", product.at("gameCode")},
          {"title", product.at("title")},
          {"description", product.at("description")},
          {"attributes", product.at("attributes")},
          {"images", product.at("images")},
          {"price", product.at("priceCents")},
          {"sellerPhone", product.at("sellerPhone")},
          {"subAccountId", product.at("subAccountId")},
          {"gameAccount", product.at("gameAccount")},
          {"status", product.at("state")},
          {"rejectReason", product.at("rejectReason")},
          {"createdAt", product.at("createdAt")},
          {"updatedAt", product.at("updatedAt")},
          {"listedAt", product.value("listedAt", json())},
          {"url", base + "/pangxie/goods/" + std::to_string(product.at("id").get<int64_t>())}};
}

// A personal seller sees each game as not opened, whatever the catalogue says. For others the flag
// comes from the game and counts as false when absent.
json pangxieCatalogGame(const json& game, const std::string& base, bool personal) {
  json item = {{"gameId", game.at("gameCode")},
               {"gameName", game.at("name")},
               {"icon", address(game.at("icon"), base)},
               {"opened", !personal && game.value("opened", false)},
               {"template", nullptr}};
  // The key is sent only when the catalogue holds a real boolean, so a client can tell "not
  // stated" from false.
  if (game.value("batchImport", json()).is_boolean()) {
    item["batchImport"] = game.at("batchImport");
  }
  const auto& templateFile = game.value("template", json());
  if (templateFile.is_object()) {
    // Replaces the null set above. Both url and updatedAt must be present once a template object
    // exists, because at() throws otherwise.
    item["template"] = {{"url", address(templateFile.at("url"), base)},
                        {"updatedAt", templateFile.at("updatedAt")}};
  }
  return item;
}

// Renames price to the internal priceCents and keeps the other keys as they came, since the rest
// of this dialect's names equal the internal ones. No unit conversion is needed: price is already
// in cents here.
json pangxieFields(const json& body) {
  json fields = body;
  fields.erase("price");
  if (body.contains("price")) {
    fields["priceCents"] = body.at("price");
  }
  return fields;
}

json authStatus(const json& auth, int64_t now) {
  // The stored status stays at waiting when the deadline passes, so expiry is worked out against
  // the clock on each call. An authorization that has left the waiting status is never reported as
  // expired, even after expiresAt. The deadline itself already counts as expired.
  const bool expired = auth.at("status") == "待扫码" && auth.at("expiresAt").get<int64_t>() <= now;
  return {{"status", auth.at("status")}, {"expired", expired}};
}

// ---- 盼之 shapes ----

json panzhiProduct(const json& product, const std::string& base) {
  // Differs from the other dialect in more than names: products are identified by code, the price
  // is written in yuan, times are formatted text, and publishStep is included. The game password
  // is not part of this answer either. The detailUrl must match the page pattern in routePages().
  return {{"productNo", product.at("code")},
          {"gameId", product.at("gameCode")},
          {"productName", product.at("title")},
          {"productDesc", product.at("description")},
          {"attrs", product.at("attributes")},
          {"pictures", product.at("images")},
          {"salePrice", pages::yuan(product.at("priceCents").get<int64_t>())},
          {"contactPhone", product.at("sellerPhone")},
          {"subAccountId", product.at("subAccountId")},
          {"gameAccount", product.at("gameAccount")},
          {"status", product.at("state")},
          {"publishStep", product.at("publishStep")},
          {"rejectReason", product.at("rejectReason")},
          {"createTime", panzhiTime(product.at("createdAt"))},
          {"updateTime", panzhiTime(product.at("updatedAt"))},
          {"detailUrl", base + "/panzhi/product/" + product.at("code").get<std::string>()}};
}

// Translates a request body into internal field names. Unlike pangxieFields(), it copies known
// keys only, so anything else the client sends is dropped without an error. Absent keys stay
// absent, which lets update() tell untouched fields from changed ones.
json panzhiFields(const json& body) {
  static const std::vector<std::pair<const char*, const char*>> names = {
      {"productName", "title"},        {"productDesc", "description"},
      {"attrs", "attributes"},         {"pictures", "images"},
      {"contactPhone", "sellerPhone"}, {"subAccountId", "subAccountId"},
      {"gameAccount", "gameAccount"},  {"gamePassword", "gamePassword"},
      {"gameId", "gameCode"}};
  json fields = json::object();
  for (const auto& [outside, inside] : names) {
    if (body.contains(outside)) {
      fields[inside] = body.at(outside);
    }
  }
  if (body.contains("salePrice")) {
    const auto& price = body.at("salePrice");
    // Accepts up to nine digits before the point, without leading zeros, and one or two after it.
    // So "0", "12.5" and "12.50" pass, while "012", "12.", "-1" and "1.234" do not.
    static const std::regex amount("(0|[1-9][0-9]{0,8})(\\.([0-9]{1,2}))?");
    std::smatch match;
    // A price sent as a JSON number turns into an empty text here and then fails the match.
    // Insisting on text avoids floating-point rounding of amounts.
    const std::string text = price.is_string() ? price.get<std::string>() : std::string();
    if (!std::regex_match(text, match, amount)) {
      throw PlatformError(Refusal::BadInput, "salePrice 必须是以元为单位、最多两位小数的金额文本");
    }
    // Padding on the right gives the fraction its proper weight: "12.5" has the fraction "5",
    // which becomes "50", so the result is 12 * 100 + 50 = 1250 cents. Without a fraction the
    // empty group becomes "00". The largest price, 999999999.99, fits easily in 64 bits.
    auto fraction = match[3].str();
    fraction.resize(2, '0');
    fields["priceCents"] = std::stoll(match[1].str()) * 100 + std::stoll(fraction);
  }
  return fields;
}

// Shared by the call that starts an authorization and the one that polls it. The qrUrl leads to
// the scan page from routePages(), which looks the authorization up by this token.
json panzhiAuth(const json& auth, const std::string& base, int64_t now) {
  json answer = authStatus(auth, now);
  answer["token"] = auth.at("token");
  answer["qrUrl"] = base + "/panzhi/scan/" + auth.at("token").get<std::string>();
  answer["expiresAt"] = panzhiTime(auth.at("expiresAt"));
  return answer;
}

}  // namespace

// The store is opened from options_, not from the parameter, which has been moved from by then.
// The route handlers capture this, so the object has to stay at its address while the server runs.
Server::Server(Options options)
    : options_(std::move(options)),
      store_(options_.dataFile),
      http_(std::make_unique<httplib::Server>()) {
  // Writing to a connection that the client has closed, or that dropConnection() has shut down,
  // could raise SIGPIPE and end the process. Ignoring it turns that into an ordinary write error.
  // The setting holds for the whole process.
  std::signal(SIGPIPE, SIG_IGN);
  platform_ = std::make_unique<Platform>(store_, clock_, faults_);
  if (options_.demo) {
    std::ifstream file(options_.demoSellersFile);
    // Demo data is required once asked for: an unreadable file stops construction with an
    // exception, and broken JSON does so through json::parse.
    if (!file) {
      throw std::runtime_error("cannot read " + options_.demoSellersFile);
    }
    platform_->seedDemo(json::parse(file));
  }
  // Held requests (latency, no-answer) each keep a worker; leave room for the others.
  http_->new_task_queue = [] { return new httplib::ThreadPool(64); };
  // Limits a request body to 1 MiB; httplib turns larger ones away before a handler sees them.
  http_->set_payload_max_length(1 << 20);
  http_->set_keep_alive_timeout(5);
  routePangxie();
  routePanzhi();
  routePages(kPx);
  routePages(kPz);
  // Without this option the control paths are not registered at all, so they answer like any
  // unknown address.
  if (options_.control) {
    routeControl();
  }
}

// A joinable std::thread that is destroyed ends the process, so the background thread has to be
// joined before the members go away.
Server::~Server() { stop(); }

// Claims the port without serving yet, so the caller learns the final number, and any failure,
// before the blocking run(). Port 0 lets the system choose a free one.
int Server::bind() {
  if (options_.port == 0) {
    port_ = http_->bind_to_any_port(options_.host);
  } else if (http_->bind_to_port(options_.host, options_.port)) {
    port_ = options_.port;
  } else {
    port_ = -1;
  }
  // Covers both branches: bind_to_any_port reports failure with a negative number, and the
  // fixed-port branch sets -1 itself.
  if (port_ <= 0) {
    throw std::runtime_error("cannot listen on " + options_.host + ":" +
                             std::to_string(options_.port));
  }
  return port_;
}

// Blocks until stop() is called and needs a successful bind() first.
void Server::run() { http_->listen_after_bind(); }

// Binds on the caller's thread, so an occupied port throws here and not inside the new thread,
// where an uncaught exception would end the process.
int Server::start() {
  const int port = bind();
  thread_ = std::thread([this] { run(); });
  // Polls every 2 ms until httplib reports that it is running, so a caller can connect as soon as
  // this returns. The wait is bounded at 2500 rounds, about five seconds, after which the port is
  // returned regardless.
  for (int waited = 0; !http_->is_running() && waited < 5000; waited += 2) {
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return port;
}

// May be called more than once, by the owner and again by the destructor: the joinable() check
// skips the second join.
void Server::stop() {
  // Has to come before http_->stop(): the listening thread waits for its workers when it ends, and
  // a worker sitting in hold() would otherwise keep the join below waiting for the rest of its
  // delay.
  stopping_ = true;
  holdWake_.notify_all();
  http_->stop();
  if (thread_.joinable()) {
    thread_.join();
  }
}

// Keeps the worker waiting for a set time, in place of a plain sleep that shutdown could not
// interrupt.
void Server::hold(int64_t ms) {
  std::unique_lock lock(holdMutex_);
  // The predicate sends a spurious wakeup back to waiting, and it is checked before the first wait
  // too, so a hold that begins after stop() has set the flag returns at once.
  holdWake_.wait_for(lock, std::chrono::milliseconds(ms), [this] { return stopping_.load(); });
}

// Links in answers repeat the host the client used, so they also work through a forwarded port or
// another host name. The configured host and bound port are the fallback for a request without a
// Host header.
std::string Server::baseUrl(const Request& req) const {
  const auto host = req.get_header_value("Host");
  return "http://" + (host.empty() ? options_.host + ":" + std::to_string(port_) : host);
}

// The two dialects carry the session differently: one in the px_session cookie, the other in the
// X-Pz-Token header. A request without either passes an empty token on, and the decision is left
// to sellerForSession().
json Server::sessionSeller(const std::string& platform, const Request& req) {
  const auto token =
      platform == kPx ? cookie(req, "px_session") : req.get_header_value("X-Pz-Token");
  return platform_->sellerForSession(platform, token);
}

// Handlers that need a session but no seller call this too and drop the id: a refusal thrown
// inside ends the request there.
int64_t Server::sellerOf(const std::string& platform, const Request& req) {
  return sessionSeller(platform, req).at("id").get<int64_t>();
}

// Returns true when the request should go on to its handler. On false the answer is already
// settled, or the connection dropped, and the caller must not write to res again.
bool Server::meetFault(const std::string& platform, const std::string& operation,
                       const Request& req, Response& res) {
  // One draw per request decides both the delay and the outcome. Latency is applied first, so it
  // can slow down a normal answer as well as a failing one.
  const auto outcome = faults_.draw(platform, operation);
  if (outcome.latencyMs > 0) {
    hold(outcome.latencyMs);
  }
  if (outcome.kind == "ok") {
    return true;
  }
  if (outcome.kind == "5xx") {
    // Answers with an HTML page instead of the dialect's JSON envelope, as a proxy in front of the
    // service would, so clients meet a body they cannot parse as JSON.
    res.status = outcome.httpStatus;
    res.set_content("<html><head><title>" + std::to_string(outcome.httpStatus) +
                        "</title></head><body><center><h1>" + std::to_string(outcome.httpStatus) +
                        " Server Error</h1></center><hr><center>nginx</center></body></html>\n",
                    "text/html");
  } else if (outcome.kind == "business") {
    if (platform == kPx) {
      // The configured code is text, but this dialect sends a number. atoi gives 0 for text that
      // does not start with digits, and 0 would read as success, so both that and an empty code
      // fall back to 5001. For example, "3002" is sent as 3002 and "abc" as 5001.
      const int code = outcome.code.empty() ? 5001 : std::atoi(outcome.code.c_str());
      sendJson(res, 200, {{"code", code == 0 ? 5001 : code}, {"msg", outcome.message}});
    } else {
      // HTTP status 200 is kept even though this dialect's real refusals carry an error status, so
      // a client has to look at success as well.
      sendJson(res, 200,
               {{"success", false},
                {"errorCode", outcome.code.empty() ? "BIZ_ERROR" : outcome.code},
                {"errorMsg", outcome.message}});
    }
  } else if (outcome.kind == "risk") {
    if (platform == kPx) {
      sendJson(res, 200, {{"code", 4031}, {"msg", "操作过于频繁，请稍后再试"}});
    } else {
      sendJson(res, 429,
               {{"success", false},
                {"errorCode", "RISK_CONTROL"},
                {"errorMsg", "操作过于频繁，请稍后再试"}});
    }
  } else {
    // The remaining kinds end without an answer. For no-answer the connection first stays open and
    // silent for holdMs; any other kind reaching this branch is cut at once.
    if (outcome.kind == "no-answer") {
      hold(outcome.holdMs);
    }
    dropConnection(req);
    // httplib still tries to write a response after the handler returns. The socket is shut down
    // by then, so this status is not expected to reach the client.
    res.status = 500;
  }
  return false;
}

// For the handlers that just return a payload. It adapts them to the form that also receives the
// response, so the fault and error handling exists in one place.
void Server::api(const std::string& method, const std::string& pattern, const std::string& platform,
                 const std::string& operation, Handler handler) {
  apiWithResponse(
      method, pattern, platform, operation,
      [handler = std::move(handler)](const Request& req, Response&) { return handler(req); });
}

// Registers a route together with the steps around its handler. The operation is the name under
// which faults are set for it, so two routes sharing a name would share their faults. It has to
// consist of lowercase letters and hyphens to be reachable through the control API's fault paths.
void Server::apiWithResponse(const std::string& method, const std::string& pattern,
                             const std::string& platform, const std::string& operation,
                             HandlerWithResponse handler) {
  // Platform and operation are captured by value, because the wrapper lives on inside http_ long
  // after the arguments of this call are gone.
  auto wrapped = [this, platform, operation, handler = std::move(handler)](const Request& req,
                                                                           Response& res) {
    // Comes before the handler, so a request that meets a fault is neither checked for a session
    // nor changes anything in the platform.
    if (!meetFault(platform, operation, req, res)) {
      return;
    }
    try {
      // The handler runs before sendOk() writes, so an exception leaves no half-built success
      // answer. A header the handler set before throwing would stay, though.
      sendOk(platform, res, handler(req, res));
    } catch (const PlatformError& error) {
      sendRefusal(platform, res, error.refusal(), error.what());
    } catch (const json::exception&) {
      // Handlers read fields with at() and get(), which throw on missing keys and wrong types.
      // Catching that here spares each handler its own checks.
      sendRefusal(platform, res, Refusal::BadInput, "参数类型错误，请检查字段的取值类型");
    }
  };
  // A method other than GET or POST is registered as PUT, so another verb needs its own branch
  // here.
  if (method == "GET") {
    http_->Get(pattern, wrapped);
  } else if (method == "POST") {
    http_->Post(pattern, wrapped);
  } else {
    http_->Put(pattern, wrapped);
  }
}

// ---- 螃蟹 ----

void Server::routePangxie() {
  // Uses apiWithResponse() because the token goes out in a cookie header and not in the payload.
  apiWithResponse(
      "POST", "/pangxie/api/seller/login", kPx, "login", [this](const Request& req, Response& res) {
        const auto body = parseBody(req);
        const auto signedIn =
            platform_->login(kPx, textField(body, "account"), textField(body, "password"));
        const auto& session = signedIn.at("session");
        // Max-Age is a duration in seconds, so it is taken from the session's two timestamps:
        // 3,600,000 ms apart gives 3600. A fixed expiry date would be compared with the client's
        // own clock, while the platform clock can be moved through the control API.
        const auto lifetime =
            (session.at("expiresAt").get<int64_t>() - session.at("createdAt").get<int64_t>()) /
            1000;
        // The path limits the cookie to this platform's addresses. The name has to stay in step
        // with the one sessionSeller() reads.
        res.set_header("Set-Cookie",
                       "px_session=" + session.at("token").get<std::string>() +
                           "; Path=/pangxie; HttpOnly; Max-Age=" + std::to_string(lifetime));
        return json{{"userId", signedIn.at("seller").at("externalUserId")},
                    {"nickname", signedIn.at("seller").at("nickname")},
                    {"expiresAt", session.at("expiresAt")}};
      });
  api("GET", "/pangxie/api/seller/profile", kPx, "profile", [this](const Request& req) {
    const auto seller = platform_->seller(kPx, sellerOf(kPx, req));
    return json{{"userId", seller->at("externalUserId")},
                {"nickname", seller->at("nickname")},
                {"account", seller->at("account")}};
  });
  api("GET", "/pangxie/api/games", kPx, "games", [this](const Request&) {
    json list = json::array();
    for (const auto& game : platform_->games(kPx)) {
      list.push_back({{"gameCode", game.at("gameCode")}, {"gameName", game.at("name")}});
    }
    return list;
  });
  api("GET", R"(/pangxie/api/games/([^/]+)/attributes)", kPx, "game-attributes",
      [this](const Request& req) {
        const auto game = platform_->game(kPx, req.matches[1].str());
        return json{{"gameCode", game.at("gameCode")},
                    {"gameName", game.at("name")},
                    {"attributes", game.at("attributes")}};
      });
  api("GET", "/pangxie/api/catalog/games", kPx, "catalog", [this](const Request& req) {
    // Reads the whole seller record instead of just the id, because the personal flag changes what
    // pangxieCatalogGame() reports. Sellers without the flag count as not personal.
    const bool personal = sessionSeller(kPx, req).value("personal", false);
    const auto page = pageNumber(req, "page", 1, 100000);
    const auto pageSize = pageNumber(req, "pageSize", 50, 100);
    const auto games = platform_->games(kPx);
    json list = json::array();
    for (const auto& game : pageOf(games, page, pageSize)) {
      list.push_back(pangxieCatalogGame(game, baseUrl(req), personal));
    }
    // The total counts the whole catalogue, not the page, so a client knows when to stop paging.
    return json{{"total", games.size()}, {"page", page}, {"list", list}};
  });
  api("GET", R"(/pangxie/api/catalog/games/([^/]+)/publish-config)", kPx, "publish-config",
      [this](const Request& req) {
        // The id is not used: the config is the same for each seller, but the call still needs a
        // session.
        sellerOf(kPx, req);
        const auto gameId = req.matches[1].str();
        const auto config = platform_->gameConfig(kPx, gameId);
        json regions = json::array();
        for (const auto& name : catalogue::regions(config)) {
          regions.push_back({{"name", name}});
        }
        return json{{"gameId", gameId},
                    {"fields", config.at("fields")},
                    {"shots", config.at("shots")},
                    {"regions", regions}};
      });
  // httplib matches a pattern against the whole path, so the shorter publish-config route above
  // does not capture this one.
  api("GET", R"(/pangxie/api/catalog/games/([^/]+)/publish-config/servers)", kPx, "publish-servers",
      [this](const Request& req) {
        sellerOf(kPx, req);
        const auto config = platform_->gameConfig(kPx, req.matches[1].str());
        const auto region = req.get_param_value("region");
        if (region.empty()) {
          throw PlatformError(Refusal::BadInput, "请选择大区（region）");
        }
        // An unknown region is refused, not answered with an empty list, so a mistyped name does
        // not look like a region without servers.
        const auto regions = catalogue::regions(config);
        if (std::find(regions.begin(), regions.end(), region) == regions.end()) {
          throw PlatformError(Refusal::BadInput, "大区不存在：" + region);
        }
        json servers = json::array();
        for (const auto& server : config.at("servers")) {
          // A server's path holds the region first and the server name second. The region is known
          // from the request, so only the name is sent with each entry.
          if (server.at("path")[0] == region) {
            servers.push_back({{"id", server.at("id")},
                               {"label", server.at("label")},
                               {"name", server.at("path")[1]}});
          }
        }
        return json{{"region", region}, {"servers", servers}};
      });
  api("POST", "/pangxie/api/goods/publish-auth", kPx, "publish-auth", [this](const Request& req) {
    // The session is read before the body, so a caller without a valid session hears about that
    // and not about mistakes in the body.
    const auto seller = sellerOf(kPx, req);
    const auto body = parseBody(req);
    const auto auth = platform_->startPublishAuth(kPx, seller, textField(body, "gameCode"));
    return json{{"authId", auth.at("id")},
                {"qrUrl", baseUrl(req) + "/pangxie/scan/" + auth.at("token").get<std::string>()},
                {"status", auth.at("status")},
                {"expiresAt", auth.at("expiresAt")}};
  });
  api("GET", R"(/pangxie/api/goods/publish-auth/([^/]+))", kPx, "auth-status",
      [this](const Request& req) {
        const auto auth = platform_->auth(kPx, req.matches[1].str(), sellerOf(kPx, req));
        json answer = authStatus(auth, platform_->now());
        answer["authId"] = auth.at("id");
        answer["expiresAt"] = auth.at("expiresAt");
        return answer;
      });
  api("POST", "/pangxie/api/goods", kPx, "publish", [this](const Request& req) {
    const auto seller = sellerOf(kPx, req);
    const auto body = parseBody(req);
    // The authId comes from an earlier publish-auth call: in this dialect the seller authorizes
    // first and the product is created afterwards.
    const auto product =
        platform_->publish(kPx, seller, pangxieFields(body), textField(body, "authId"));
    const auto goods = pangxieGoods(product, baseUrl(req));
    return json{{"goodsId", goods.at("goodsId")},
                {"goodsCode", goods.at("goodsCode")},
                {"status", goods.at("status")},
                {"url", goods.at("url")}};
  });
  api("GET", "/pangxie/api/goods", kPx, "list-goods", [this](const Request& req) {
    const auto seller = sellerOf(kPx, req);
    // Tabs are coarser than states: sold also covers products in trading, and reviewing also
    // covers rejected ones. Unpublished and deleted products belong to no tab.
    static const std::map<std::string, std::vector<std::string>> tabs = {
        {"on_sale", {state::kOnSale}},
        {"off_shelf", {state::kOffShelf}},
        {"sold", {state::kTrading, state::kSold}},
        {"reviewing", {state::kReviewing, state::kRejected}}};
    std::vector<std::string> states;
    // A missing tab and an empty one both leave states empty, which list() takes as no filter by
    // state. An unknown word is refused instead of being ignored.
    if (req.has_param("tab") && !req.get_param_value("tab").empty()) {
      const auto tab = tabs.find(req.get_param_value("tab"));
      if (tab == tabs.end()) {
        throw PlatformError(Refusal::BadInput, "tab 只能是 on_sale、off_shelf、sold 或 reviewing");
      }
      states = tab->second;
    }
    const auto page = pageNumber(req, "page", 1, 100000);
    const auto pageSize = pageNumber(req, "pageSize", 20, 50);
    const auto result = platform_->list(kPx, seller, states, page, pageSize);
    json list = json::array();
    for (const auto& product : result.items) {
      list.push_back(pangxieGoods(product, baseUrl(req)));
    }
    return json{{"list", list}, {"total", result.total}, {"page", page}, {"pageSize", pageSize}};
  });
  // Digits only, which keeps this pattern apart from the publish-auth path under the same prefix.
  api("GET", R"(/pangxie/api/goods/(\d+))", kPx, "query", [this](const Request& req) {
    return pangxieGoods(platform_->product(kPx, req.matches[1].str(), sellerOf(kPx, req)),
                        baseUrl(req));
  });
  api("POST", R"(/pangxie/api/goods/(\d+)/off-shelf)", kPx, "delist", [this](const Request& req) {
    return pangxieGoods(platform_->delist(kPx, req.matches[1].str(), sellerOf(kPx, req)),
                        baseUrl(req));
  });
  api("POST", R"(/pangxie/api/goods/(\d+)/on-shelf)", kPx, "relist", [this](const Request& req) {
    return pangxieGoods(platform_->relist(kPx, req.matches[1].str(), sellerOf(kPx, req)),
                        baseUrl(req));
  });
  api("POST", R"(/pangxie/api/goods/(\d+)/update)", kPx, "update", [this](const Request& req) {
    const auto seller = sellerOf(kPx, req);
    auto fields = pangxieFields(parseBody(req));
    // The game cannot be changed after creation, so a gameCode in the body is dropped without an
    // error, and the rest of the update goes ahead.
    fields.erase("gameCode");
    return pangxieGoods(platform_->update(kPx, req.matches[1].str(), seller, fields), baseUrl(req));
  });
}

// ---- 盼之 ----

void Server::routePanzhi() {
  // Takes the credentials as request parameters, username and password, and not from a JSON body
  // as the other dialect does. The token is returned in the payload, and the client has to send it
  // back as X-Pz-Token.
  api("POST", "/panzhi/openapi/v2/auth/login", kPz, "login", [this](const Request& req) {
    const auto signedIn =
        platform_->login(kPz, req.get_param_value("username"), req.get_param_value("password"));
    return json{{"token", signedIn.at("session").at("token")},
                {"userId", signedIn.at("seller").at("externalUserId")},
                {"expireTime", panzhiTime(signedIn.at("session").at("expiresAt"))}};
  });
  api("GET", "/panzhi/openapi/v2/user/current", kPz, "profile", [this](const Request& req) {
    const auto seller = platform_->seller(kPz, sellerOf(kPz, req));
    return json{{"userId", seller->at("externalUserId")},
                {"nickName", seller->at("nickname")},
                {"username", seller->at("account")}};
  });
  api("GET", "/panzhi/openapi/v2/games", kPz, "games", [this](const Request&) {
    json list = json::array();
    for (const auto& game : platform_->games(kPz)) {
      list.push_back({{"gameId", game.at("gameCode")}, {"name", game.at("name")}});
    }
    return list;
  });
  api("GET", R"(/panzhi/openapi/v2/games/([^/]+)/attrs)", kPz, "game-attributes",
      [this](const Request& req) {
        const auto game = platform_->game(kPz, req.matches[1].str());
        // The lookup below uses at(), so an attribute type outside these four throws. A new type
        // in the catalogue needs an entry here.
        static const std::map<std::string, std::string> types = {
            {"select", "SELECT"}, {"multi", "MULTI"}, {"number", "NUMBER"}, {"text", "TEXT"}};
        json attrs = json::array();
        for (const auto& attribute : game.at("attributes")) {
          attrs.push_back({{"attrKey", attribute.at("key")},
                           {"attrName", attribute.at("name")},
                           {"inputType", types.at(attribute.at("type").get<std::string>())},
                           {"values", attribute.value("options", json::array())}});
        }
        return attrs;
      });
  api("GET", "/panzhi/openapi/v2/catalog/games", kPz, "catalog", [this](const Request& req) {
    sellerOf(kPz, req);
    const auto pageNo = pageNumber(req, "pageNo", 1, 100000);
    const auto pageSize = pageNumber(req, "pageSize", 50, 100);
    const auto games = platform_->games(kPz);
    json records = json::array();
    for (const auto& game : pageOf(games, pageNo, pageSize)) {
      records.push_back({{"gameId", game.at("gameCode")},
                         {"gameName", game.at("name")},
                         {"icon", address(game.at("icon"), baseUrl(req))}});
    }
    const auto total = static_cast<int64_t>(games.size());
    // Rounds the page count up: 51 games at 50 per page give (51 + 49) / 50 = 2, exactly 50 give
    // 1, and none give 0. The divisor cannot be zero, since pageNumber() refuses values below 1.
    return json{{"records", records},
                {"total", total},
                {"pageNo", pageNo},
                {"pageSize", pageSize},
                {"pages", (total + pageSize - 1) / pageSize}};
  });
  api("GET", R"(/panzhi/openapi/v2/catalog/games/([^/]+)/publish-form)", kPz, "publish-config",
      [this](const Request& req) {
        sellerOf(kPz, req);
        const auto config = platform_->gameConfig(kPz, req.matches[1].str());
        json fields = json::array();
        for (const auto& field : config.at("fields")) {
          auto type = field.at("control").get<std::string>();
          // This dialect writes control names in capitals. They are derived from the neutral name,
          // so a new control needs no table entry here, unlike the attribute types above.
          std::transform(type.begin(), type.end(), type.begin(), ::toupper);
          fields.push_back({{"fieldKey", field.at("key")},
                            {"fieldName", field.at("label")},
                            {"must", field.at("required")},
                            {"type", type},
                            {"values", field.at("options")},
                            {"scenes", field.at("modes")}});
        }
        json servers = json::array();
        // Sends the servers of all regions at once, each with its region name, where the other
        // dialect has a separate call that lists one region at a time.
        for (const auto& server : config.at("servers")) {
          servers.push_back({{"serverId", server.at("id")},
                             {"serverName", server.at("path")[1]},
                             {"regionName", server.at("path")[0]}});
        }
        return json{
            {"fields", fields}, {"servers", servers}, {"screenshotWays", config.at("shots")}};
      });
  api("POST", "/panzhi/openapi/v2/products", kPz, "publish", [this](const Request& req) {
    // Creates the product without an authorization. The seller then authorizes through the
    // authorize call below, which is the reverse of the other dialect's order.
    const auto seller = sellerOf(kPz, req);
    return panzhiProduct(platform_->createUnpublished(kPz, seller, panzhiFields(parseBody(req))),
                         baseUrl(req));
  });
  api("GET", "/panzhi/openapi/v2/products", kPz, "list-goods", [this](const Request& req) {
    const auto seller = sellerOf(kPz, req);
    // Here each status stands for a single state. Products under review or rejected have no status
    // of their own, so a client finds them by listing without one.
    static const std::map<std::string, std::vector<std::string>> statuses = {
        {"UNPUBLISHED", {state::kUnpublished}},
        {"ON_SALE", {state::kOnSale}},
        {"OFFLINE", {state::kOffShelf}},
        {"TRADING", {state::kTrading}},
        {"SOLD", {state::kSold}}};
    std::vector<std::string> states;
    if (req.has_param("status") && !req.get_param_value("status").empty()) {
      const auto status = statuses.find(req.get_param_value("status"));
      if (status == statuses.end()) {
        throw PlatformError(Refusal::BadInput,
                            "status 只能是 UNPUBLISHED、ON_SALE、OFFLINE、TRADING 或 SOLD");
      }
      states = status->second;
    }
    const auto pageNo = pageNumber(req, "pageNo", 1, 100000);
    const auto pageSize = pageNumber(req, "pageSize", 10, 100);
    const auto result = platform_->list(kPz, seller, states, pageNo, pageSize);
    json records = json::array();
    for (const auto& product : result.items) {
      records.push_back(panzhiProduct(product, baseUrl(req)));
    }
    return json{{"records", records},
                {"total", result.total},
                {"pageNo", pageNo},
                {"pageSize", pageSize},
                {"pages", (result.total + pageSize - 1) / pageSize}};
  });
  api("GET", R"(/panzhi/openapi/v2/products/([A-Za-z0-9]+))", kPz, "query",
      [this](const Request& req) {
        return panzhiProduct(platform_->product(kPz, req.matches[1].str(), sellerOf(kPz, req)),
                             baseUrl(req));
      });
  api("POST", R"(/panzhi/openapi/v2/products/([A-Za-z0-9]+)/authorize)", kPz, "authorize",
      [this](const Request& req) {
        const auto auth =
            platform_->startProductAuth(kPz, sellerOf(kPz, req), req.matches[1].str());
        auto answer = panzhiAuth(auth, baseUrl(req), platform_->now());
        // The start answer leaves this flag out; the polling call below keeps it.
        answer.erase("expired");
        return answer;
      });
  api("GET", R"(/panzhi/openapi/v2/products/([A-Za-z0-9]+)/authorize)", kPz, "auth-status",
      [this](const Request& req) {
        const auto seller = sellerOf(kPz, req);
        const auto ref = req.matches[1].str();
        // Reading the product first settles an authorization the clock has finished.
        const auto product = platform_->product(kPz, ref, seller);
        auto answer =
            panzhiAuth(platform_->productAuth(kPz, ref, seller), baseUrl(req), platform_->now());
        answer["publishStep"] = product.at("publishStep");
        answer["productStatus"] = product.at("state");
        return answer;
      });
  api("POST", R"(/panzhi/openapi/v2/products/([A-Za-z0-9]+)/resubmit)", kPz, "resubmit",
      [this](const Request& req) {
        const auto seller = sellerOf(kPz, req);
        const auto body = parseBody(req);
        // Missing credentials arrive as empty strings because of textField(), so resubmit() is the
        // one to decide what they mean.
        return panzhiProduct(
            platform_->resubmit(kPz, req.matches[1].str(), seller, textField(body, "gameAccount"),
                                textField(body, "gamePassword")),
            baseUrl(req));
      });
  api("POST", R"(/panzhi/openapi/v2/products/([A-Za-z0-9]+)/offline)", kPz, "delist",
      [this](const Request& req) {
        return panzhiProduct(platform_->delist(kPz, req.matches[1].str(), sellerOf(kPz, req)),
                             baseUrl(req));
      });
  api("POST", R"(/panzhi/openapi/v2/products/([A-Za-z0-9]+)/online)", kPz, "relist",
      [this](const Request& req) {
        return panzhiProduct(platform_->relist(kPz, req.matches[1].str(), sellerOf(kPz, req)),
                             baseUrl(req));
      });
  api("PUT", R"(/panzhi/openapi/v2/products/([A-Za-z0-9]+))", kPz, "update",
      [this](const Request& req) {
        const auto seller = sellerOf(kPz, req);
        auto fields = panzhiFields(parseBody(req));
        // As in the other dialect, the game is fixed after creation. panzhiFields() has already
        // renamed gameId, so the internal name is the one to remove.
        fields.erase("gameCode");
        return panzhiProduct(platform_->update(kPz, req.matches[1].str(), seller, fields),
                             baseUrl(req));
      });
}

// ---- pages ----

void Server::routePages(const std::string& platform) {
  // Captures nothing, so the route handlers can each hold a copy of it that outlives this call.
  const auto html = [](Response& res, int status, const std::string& page) {
    res.status = status;
    res.set_content(page, "text/html; charset=utf-8");
  };
  // Pages get the product in the dialect's own shape, the same one the API answers with. Their
  // templates therefore depend on the field names in pangxieGoods() and panzhiProduct().
  const auto shape = [platform](const json& product, const std::string& base) {
    return platform == kPx ? pangxieGoods(product, base) : panzhiProduct(product, base);
  };
  const std::string prefix = "/" + platform;
  // The optional slash lets the market page answer with and without one at the end.
  http_->Get(prefix + "/?", [this, platform, html, shape](const Request& req, Response& res) {
    std::vector<json> products;
    for (const auto& product : platform_->onSale(platform)) {
      products.push_back(shape(product, baseUrl(req)));
    }
    html(res, 200, pages::market(platform, products));
  });
  // Every icon address of the catalogue answers the same small picture.
  http_->Get(prefix + R"(/static/icons/[A-Za-z0-9_-]+\.png)", [](const Request&, Response& res) {
    res.set_header("Cache-Control", "max-age=3600");
    res.set_content(catalogue::iconPng(), "image/png");
  });
  http_->Get(prefix + "/login", [platform, html](const Request&, Response& res) {
    html(res, 200, pages::login(platform, ""));
  });
  // Signs in through the same login() as the API, then shows a ready curl command so the session
  // can be tried from a terminal or copied into a client.
  http_->Post(prefix + "/login", [this, platform, html](const Request& req, Response& res) {
    try {
      const auto signedIn = platform_->login(platform, req.get_param_value("account"),
                                             req.get_param_value("password"));
      const auto token = signedIn.at("session").at("token").get<std::string>();
      const auto base = baseUrl(req);
      std::string curl;
      if (platform == kPx) {
        // No Max-Age is set here, unlike in the API login, so a browser keeps this cookie until it
        // closes.
        res.set_header("Set-Cookie", "px_session=" + token + "; Path=/pangxie; HttpOnly");
        curl = "curl '" + base + "/pangxie/api/seller/profile' -H 'Accept: application/json' " +
               "-H 'Cookie: px_session=" + token + "'";
      } else {
        curl = "curl '" + base + "/panzhi/openapi/v2/user/current' -H 'Accept: application/json' " +
               "-H 'X-Pz-Token: " + token + "'";
      }
      html(
          res, 200,
          pages::signedIn(platform, signedIn.at("seller").at("nickname").get<std::string>(), curl));
    } catch (const PlatformError& error) {
      // A failed sign-in shows the form again with the reason and status 200, since the page
      // itself was served normally.
      html(res, 200, pages::login(platform, error.what()));
    }
  });
  // Has to agree with the addresses built by the shape functions: one dialect links by numeric id,
  // the other by product code.
  const std::string productPattern =
      platform == kPx ? "/pangxie/goods/(\\d+)" : "/panzhi/product/([A-Za-z0-9]+)";
  http_->Get(productPattern, [this, platform, html, shape](const Request& req, Response& res) {
    try {
      // Seller id 0 lets a visitor view any seller's product, as these pages need no session.
      html(res, 200,
           pages::product(platform, shape(platform_->product(platform, req.matches[1].str(), 0),
                                          baseUrl(req))));
    } catch (const PlatformError& error) {
      html(res, 404, pages::notFound(platform, error.what()));
    }
  });
  if (platform == kPz) {
    http_->Get("/panzhi/account/sellerDetails", [this, html](const Request& req, Response& res) {
      try {
        const auto product = platform_->product(kPz, req.get_param_value("goodsNo"), 0);
        const auto seller = platform_->seller(kPz, product.at("sellerId").get<int64_t>());
        // A seller that cannot be found is passed on as an empty object, so the page is still
        // rendered for an existing product.
        html(res, 200,
             pages::sellerDetails(panzhiProduct(product, baseUrl(req)),
                                  seller.value_or(json::object())));
      } catch (const PlatformError& error) {
        html(res, 404, pages::notFound(kPz, error.what()));
      }
    });
  }
  // Opening the scanned address only shows the state of the authorization. Confirming takes the
  // POST below, so a link preview or a reload does not authorize anything.
  http_->Get(
      prefix + "/scan/([0-9a-f]+)", [this, platform, html](const Request& req, Response& res) {
        try {
          const auto auth = platform_->authByToken(platform, req.matches[1].str());
          const auto expired = authStatus(auth, platform_->now()).at("expired").get<bool>();
          // The stored status would still say waiting, so expiry is checked first. The page then
          // gets no token and the status stays 200.
          if (expired) {
            html(res, 200,
                 pages::scan(platform, "", "", "二维码已过期，请在电脑上重新获取二维码。", false,
                             true));
            return;
          }
          const bool waiting = auth.at("status") == "待扫码";
          html(res, 200,
               pages::scan(platform, req.matches[1].str(), auth.at("status").get<std::string>(),
                           waiting ? "请确认授权。" : "", waiting, false));
        } catch (const PlatformError& error) {
          html(res, 404, pages::scan(platform, "", "", error.what(), false, true));
        }
      });
  http_->Post(prefix + "/scan/([0-9a-f]+)",
              [this, platform, html](const Request& req, Response& res) {
                try {
                  const auto auth = platform_->scan(platform, req.matches[1].str());
                  html(res, 200,
                       pages::scan(platform, "", auth.at("status").get<std::string>(),
                                   "已确认授权，请回到电脑上继续操作。", false, false));
                } catch (const PlatformError& error) {
                  // An expired code answers 410, while each other refusal, not just an unknown
                  // token, answers 404.
                  html(res, error.refusal() == Refusal::AuthExpired ? 410 : 404,
                       pages::scan(platform, "", "", error.what(), false, true));
                }
              });
  http_->Get(prefix + "/buy/([A-Za-z0-9]+)", [this, platform, html, shape](const Request& req,
                                                                           Response& res) {
    try {
      html(res, 200,
           pages::buy(platform,
                      shape(platform_->product(platform, req.matches[1].str(), 0), baseUrl(req)),
                      ""));
    } catch (const PlatformError& error) {
      html(res, 404, pages::notFound(platform, error.what()));
    }
  });
  http_->Post(prefix + "/buy/([A-Za-z0-9]+)", [this, platform, html, shape](const Request& req,
                                                                            Response& res) {
    try {
      // The answer holds both the order and the product, so the page shows the product in its new
      // state without reading it a second time.
      const auto bought =
          platform_->buy(platform, req.matches[1].str(), req.get_param_value("buyer"));
      html(res, 200,
           pages::buy(platform, shape(bought.at("product"), baseUrl(req)),
                      "下单成功，订单号 " + bought.at("order").at("orderNo").get<std::string>() +
                          "，商品已进入交易中。"));
    } catch (const PlatformError& error) {
      // An unknown product answers 404. Other refusals, such as one that is not for sale, answer
      // 409. Both show the reason on the same page.
      html(res, error.refusal() == Refusal::NotFound ? 404 : 409,
           pages::notFound(platform, error.what()));
    }
  });
}

// ---- control ----

void Server::control(const std::string& method, const std::string& pattern,
                     std::function<json(const Request&)> handler) {
  // Control answers carry no dialect envelope: success is the handler's bare JSON, and an error is
  // an object with code, message and requestId, told apart by the HTTP status.
  auto wrapped = [handler = std::move(handler)](const Request& req, Response& res) {
    try {
      sendJson(res, 200, handler(req));
    } catch (const ControlError& error) {
      sendJson(res, error.status(),
               {{"code", error.code()}, {"message", error.what()}, {"requestId", requestId()}});
    } catch (const PlatformError& error) {
      const bool missing =
          error.refusal() == Refusal::NotFound || error.refusal() == Refusal::GameNotFound;
      // BadInput gives 400, an unknown product or game 404, and the rest 409. The code in the body
      // is coarser: both the 400 and the 409 case say "refused".
      sendJson(res,
               error.refusal() == Refusal::BadInput ? 400
               : missing                            ? 404
                                                    : 409,
               {{"code", missing ? "not_found" : "refused"},
                {"message", error.what()},
                {"requestId", requestId()}});
    } catch (const json::exception&) {
      // Also catches broken JSON, because the body reader in routeControl() lets parse errors
      // through instead of translating them as parseBody() does.
      sendJson(res, 400,
               {{"code", "bad_input"},
                {"message", "请求体不是有效的 JSON 或字段类型错误"},
                {"requestId", requestId()}});
    }
  };
  // A method other than GET, POST or PUT is registered as DELETE, which differs from
  // apiWithResponse(), where the last branch is PUT.
  if (method == "GET") {
    http_->Get(pattern, wrapped);
  } else if (method == "POST") {
    http_->Post(pattern, wrapped);
  } else if (method == "PUT") {
    http_->Put(pattern, wrapped);
  } else {
    http_->Delete(pattern, wrapped);
  }
}

void Server::routeControl() {
  // The counterpart of parseBody() for control calls. It throws ControlError for a body that is
  // not an object, so the answer carries the code bad_input and not "refused".
  const auto body = [](const Request& req) {
    if (req.body.empty()) {
      return json::object();
    }
    auto parsed = json::parse(req.body);
    if (!parsed.is_object()) {
      throw ControlError(400, "bad_input", "请求体必须是 JSON 对象");
    }
    return parsed;
  };
  // The path patterns accept any lowercase word as a platform, so this check turns an unknown one
  // into a 404 before it reaches platform_ or faults_.
  const auto platformOf = [](const std::string& platform) {
    if (platform != kPx && platform != kPz) {
      throw ControlError(404, "not_found", "未知的平台：" + platform);
    }
    return platform;
  };
  control("POST", "/_control/reset", [this](const Request&) {
    platform_->reset();
    // Faults live outside the platform's state, so they need their own call for a reset to clear
    // them too.
    faults_.clearAll();
    return json{{"ok", true}};
  });
  control("POST", "/_control/seed",
          [this, body](const Request& req) { return platform_->seed(body(req)); });
  // The routes below append their action to this pattern and rely on its groups: 1 is the
  // platform, 2 the product reference. Another group added here would shift those numbers for each
  // of them.
  const std::string product = R"(/_control/products/([a-z]+)/([A-Za-z0-9]+))";
  control("GET", product, [this, platformOf](const Request& req) {
    return platform_->product(platformOf(req.matches[1].str()), req.matches[2].str(), 0);
  });
  control("POST", product + "/review", [this, body, platformOf](const Request& req) {
    const auto plan = body(req);
    // Passing or failing a review has no default: a missing or non-boolean value is refused, so a
    // typing mistake cannot decide a review by accident. The reason is optional.
    if (!plan.contains("pass") || !plan.at("pass").is_boolean()) {
      throw ControlError(400, "bad_input", "pass 必须是布尔值");
    }
    return platform_->review(platformOf(req.matches[1].str()), req.matches[2].str(),
                             plan.at("pass").get<bool>(), plan.value("reason", std::string()));
  });
  control("POST", product + "/buy", [this, body, platformOf](const Request& req) {
    return platform_->buy(platformOf(req.matches[1].str()), req.matches[2].str(),
                          body(req).value("buyer", std::string()));
  });
  control("POST", product + "/edit", [this, body, platformOf](const Request& req) {
    return platform_->controlEdit(platformOf(req.matches[1].str()), req.matches[2].str(),
                                  body(req));
  });
  control("POST", product + "/relist", [this, platformOf](const Request& req) {
    return platform_->controlRelist(platformOf(req.matches[1].str()), req.matches[2].str());
  });
  control("POST", product + "/delete", [this, platformOf](const Request& req) {
    return platform_->controlDelete(platformOf(req.matches[1].str()), req.matches[2].str());
  });
  control("GET", R"(/_control/orders/([a-z]+))", [this, platformOf](const Request& req) {
    return json(platform_->orders(platformOf(req.matches[1].str())));
  });
  control("GET", R"(/_control/authorizations/([a-z]+))", [this, platformOf](const Request& req) {
    return json(platform_->authorizations(platformOf(req.matches[1].str())));
  });
  control("PUT", R"(/_control/sellers/([a-z]+)/([^/]+))",
          [this, body, platformOf](const Request& req) {
            return platform_->updateSeller(platformOf(req.matches[1].str()), req.matches[2].str(),
                                           body(req));
          });
  control(
      "POST", R"(/_control/sessions/([a-z]+)/expire)",
      [this, body, platformOf](const Request& req) {
        // Account and token are both optional and arrive as empty strings when left out. The
        // answer gives the number that expireSessions() returns.
        const auto which = body(req);
        return json{{"expired", platform_->expireSessions(platformOf(req.matches[1].str()),
                                                          which.value("account", std::string()),
                                                          which.value("token", std::string()))}};
      });
  const std::string catalog = R"(/_control/catalog/([a-z]+))";
  // Adds a second group, the game id, to the platform group of the catalog pattern. The config
  // routes below extend it once more and use the same two groups.
  const std::string catalogGame = catalog + "/games/([^/]+)";
  control("GET", catalog, [this, platformOf](const Request& req) {
    return json(platform_->games(platformOf(req.matches[1].str())));
  });
  control("PUT", catalogGame, [this, body, platformOf](const Request& req) {
    return platform_->putGame(platformOf(req.matches[1].str()), req.matches[2].str(), body(req));
  });
  control("DELETE", catalogGame, [this, platformOf](const Request& req) {
    platform_->deleteGame(platformOf(req.matches[1].str()), req.matches[2].str());
    return json{{"ok", true}};
  });
  control("GET", catalogGame + "/config", [this, platformOf](const Request& req) {
    return platform_->gameConfig(platformOf(req.matches[1].str()), req.matches[2].str());
  });
  control("PUT", catalogGame + "/config", [this, body, platformOf](const Request& req) {
    return platform_->putGameConfig(platformOf(req.matches[1].str()), req.matches[2].str(),
                                    body(req));
  });
  control("GET", "/_control/clock", [this](const Request&) {
    return json{{"offsetSeconds", clock_.offsetSeconds()}, {"now", clock_.nowMs()}};
  });
  control("POST", "/_control/clock", [this, body](const Request& req) {
    const auto move = body(req);
    // The checks run from left to right, so get() is reached only for an existing integer. A
    // fraction such as 1.5 is refused, and so is a negative number: the clock can be moved forward
    // here but not back.
    if (!move.contains("advanceSeconds") || !move.at("advanceSeconds").is_number_integer() ||
        move.at("advanceSeconds").get<int64_t>() < 0) {
      throw ControlError(400, "bad_input", "advanceSeconds 必须是非负整数");
    }
    // The change goes through platform_ and not straight to clock_, so that the platform handles
    // the jump. The new offset and time are returned for the caller to work with.
    const auto offset = platform_->advanceClock(move.at("advanceSeconds").get<int64_t>());
    return json{{"offsetSeconds", offset}, {"now", clock_.nowMs()}};
  });
  control("GET", "/_control/faults", [this](const Request&) { return faults_.describe(); });
  control("DELETE", "/_control/faults", [this](const Request&) {
    faults_.clearAll();
    return faults_.describe();
  });
  // The second group takes lowercase letters and hyphens, which fits the operation names given to
  // api() and apiWithResponse(), such as publish-auth.
  const std::string fault = R"(/_control/faults/([a-z]+)/([a-z-]+))";
  control("PUT", fault, [this, body](const Request& req) {
    faults_.set(req.matches[1].str(), req.matches[2].str(), body(req));
    return faults_.describe().at(req.matches[1].str());
  });
  control("DELETE", fault, [this, platformOf](const Request& req) {
    const auto platform = platformOf(req.matches[1].str());
    faults_.clear(platform, req.matches[2].str());
    return faults_.describe().at(platform);
  });
  control("DELETE", R"(/_control/faults/([a-z]+))", [this, platformOf](const Request& req) {
    const auto platform = platformOf(req.matches[1].str());
    // An empty operation name stands for the whole platform, whereas the route above names a
    // single operation.
    faults_.clear(platform, "");
    return faults_.describe().at(platform);
  });
}

}  // namespace sandbox

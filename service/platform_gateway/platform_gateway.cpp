/*
 * Turns calls such as sign-in, delisting, publishing and listing into HTTP requests for two
 * selling platforms, and reads their answers into shared types. A dialect method builds a call
 * with request, sends it through the caller's Transport by way of exchange, and a private helper
 * (data or result) unwraps the envelope or throws a PlatformFailure whose kind tells callers what
 * went wrong. The dialects hold no sign-in: signIn returns a StoreSession and the caller passes it
 * to later calls. PlatformGateway builds the dialects from its options and hands them out by
 * platform code.
 */
#include "platform_gateway/platform_gateway.h"

#include <nlohmann/json.hpp>

#include <array>
#include <cctype>

#include "common/money.h"
#include "common/utc_time.h"

namespace lx::platform_gateway {

namespace {

using nlohmann::json;

// Stored answers are cut here (a platform's error page can be large).
constexpr std::size_t kLongestKeptAnswer = 4000;

// Leaves the unreserved URL characters alone and writes each other byte as % and two hex digits,
// so "a/b" becomes "a%2Fb" and an id cannot add a path segment or a query parameter. Text is taken
// byte by byte: a Chinese character in UTF-8 becomes three such groups.
std::string percentEncoded(std::string_view text) {
  static constexpr std::array<char, 16> kHex = {'0', '1', '2', '3', '4', '5', '6', '7',
                                                '8', '9', 'A', 'B', 'C', 'D', 'E', 'F'};
  std::string out;
  // The byte must be unsigned: isalnum is undefined for negative values, and a negative c >> 4
  // would index outside kHex.
  for (const unsigned char c : text) {
    if (std::isalnum(c) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      // The high half comes first: a space is 0x20, giving kHex[2] and kHex[0], so "%20".
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// Builds the record that a PlatformFailure carries: the step, the message, the call as sent and,
// when there was one, the platform's answer. Pass a null answer when nothing came back; status and
// response then keep their defaults.
platform_tasks::Failure failureOf(const std::string& step, const std::string& message,
                                  const HttpCall& call, const HttpAnswer* answer) {
  platform_tasks::Failure failure;
  failure.step = step;
  failure.message = message;
  json headers = json::object();
  // Headers become a JSON object, so if a name occurs twice the later value replaces the earlier
  // one.
  for (const auto& [name, value] : call.headers) headers[name] = value;
  failure.request = {
      {"method", call.method}, {"url", call.url}, {"headers", headers}, {"body", call.body}};
  if (answer != nullptr && answer->answered) {
    failure.httpStatus = answer->status;
    failure.response = answer->body.substr(0, kLongestKeptAnswer);
  }
  return failure;
}

// Sends the call; an unanswered call or a server error throws, anything else is read as JSON
// (an answer that is not JSON throws as a server error).
json exchange(Transport& transport, const std::string& step, const HttpCall& call,
              HttpAnswer& answer) {
  // The answer goes into the caller's variable because callers need more than the body: the 螃蟹
  // sign-in reads its headers, and the 盼之 result reads its status.
  answer = transport.send(call);
  using Kind = PlatformFailure::Kind;
  if (!answer.answered) {
    throw PlatformFailure(Kind::NoAnswer, failureOf(step, answer.error, call, nullptr));
  }
  // Checked before parsing, so a 5xx counts as a server error even when its body is well-formed
  // JSON with a platform code in it.
  if (answer.status >= 500) {
    throw PlatformFailure(
        Kind::ServerError,
        failureOf(step, "平台返回 HTTP " + std::to_string(answer.status), call, &answer));
  }
  // With false as the third argument the parser returns a discarded value on bad input instead of
  // throwing, so the checks below can raise a PlatformFailure with the call attached.
  auto body = json::parse(answer.body, nullptr, false);
  // A 4xx without a JSON object is a refusal, while the same unreadable body under a 200 falls to
  // the next check and is a server error. A 4xx that does hold an object is returned, so that the
  // dialect can classify it by its own codes.
  if ((body.is_discarded() || !body.is_object()) && answer.status >= 400) {
    throw PlatformFailure(
        Kind::Refused,
        failureOf(step, "平台返回 HTTP " + std::to_string(answer.status), call, &answer));
  }
  if (body.is_discarded() || !body.is_object()) {
    throw PlatformFailure(Kind::ServerError,
                          failureOf(step, "平台返回了无法识别的内容", call, &answer));
  }
  return body;
}

// Reads a field as text whatever its JSON type: an id sent as 123 gives "123", just as "123" does.
// A missing or null field gives an empty string, and so does a value that is not an object, since
// find then returns end.
std::string textOf(const json& value, const char* name) {
  const auto found = value.find(name);
  if (found == value.end() || found->is_null()) return {};
  if (found->is_string()) return found->get<std::string>();
  return found->dump();
}

// Epoch milliseconds (螃蟹) as ISO UTC; empty when absent.
std::string fromEpochMillis(const json& value) {
  // Only a JSON integer is converted; null, a fraction or digits sent as a string give an empty
  // text.
  if (!value.is_number_integer()) return {};
  return formatUtc(TimePoint(std::chrono::milliseconds(value.get<std::int64_t>())));
}

// "yyyy-MM-dd HH:mm:ss" in Beijing time (盼之) as ISO UTC; empty when unreadable.
std::string fromBeijingTime(const std::string& text) {
  // The length test comes first, so that text[10] exists when it is read.
  if (text.size() != 19 || text[10] != ' ') return {};
  auto iso = text;
  iso[10] = 'T';
  const auto at = parseUtc(iso + "Z");
  if (!at) return {};
  // The text was parsed as if it were UTC, so the eight hours Beijing is ahead are taken off:
  // "2024-05-01 07:30:00" becomes 23:30:00 UTC on 2024-04-30.
  return formatUtc(*at - std::chrono::hours(8));
}

// A platform address kept only when it is http(s); anything else (another scheme, a script)
// is dropped.
std::string webAddress(std::string text) {
  if (text.starts_with("https://") || text.starts_with("http://")) return text;
  return {};
}

// Lenient by design of its checks: a value that is not an array gives an empty list, and items
// that are not strings are skipped, so ["a", 3, null] gives just "a".
std::vector<std::string> textsOf(const json& value) {
  std::vector<std::string> texts;
  if (!value.is_array()) return texts;
  for (const auto& item : value) {
    if (item.is_string()) texts.push_back(item.get<std::string>());
  }
  return texts;
}

// The list of an answer that may come bare or under `name`.
const json& listIn(const json& found, const char* name) {
  // Static because a reference to it is returned. In the other cases the reference points into
  // `found`, so callers must keep that value in a named variable while they loop over the list.
  static const json empty = json::array();
  if (found.is_array()) return found;
  const auto list = found.find(name);
  return list != found.end() && list->is_array() ? *list : empty;
}

// Keeps "not stated" apart from "false": a missing or non-boolean field gives nullopt.
std::optional<bool> flagOf(const json& value, const char* name) {
  const auto found = value.find(name);
  if (found == value.end() || !found->is_boolean()) return std::nullopt;
  return found->get<bool>();
}

// Publishing pages ask for at most this many region/server combinations per game.
constexpr std::size_t kMostCombos = 40;

// Starting from an explicit array makes a draft without images send [] rather than null.
json imagesOf(const ProductDraft& draft) {
  json images = json::array();
  for (const auto& image : draft.images) images.push_back(image);
  return images;
}

// 螃蟹: JSON everywhere, HTTP 200 with {code, msg, data}, a session cookie, prices in cents.
class PangxieDialect final : public PlatformDialect {
 public:
  using PlatformDialect::PlatformDialect;
  std::string_view code() const override { return "pangxie"; }
  std::vector<std::string_view> sessionHeaders() const override { return {"Cookie"}; }

  // The session comes from a Set-Cookie header, not from the JSON body. An accepted sign-in
  // without that cookie is thrown as a server error, so a returned session holds a Cookie header.
  StoreSession signIn(Transport& transport, const std::string& account,
                      const std::string& password) const override {
    HttpAnswer answer;
    const auto call = request("POST", "/api/seller/login", {},
                              json({{"account", account}, {"password", password}}).dump());
    // Called for its checks and for filling `answer`; the returned data is not needed. Refused
    // credentials throw here, before the headers are looked at.
    data(transport, "登录", call, answer);
    for (const auto& [name, value] : answer.headers) {
      if (!sameHeaderName(name, "Set-Cookie")) continue;
      if (value.starts_with("px_session=")) {
        // Cookie attributes must not be sent back: "px_session=abc; Path=/" is cut to
        // "px_session=abc". Without a semicolon find gives npos and the whole value is kept.
        return {{{"Cookie", value.substr(0, value.find(';'))}}};
      }
    }
    throw PlatformFailure(PlatformFailure::Kind::ServerError,
                          failureOf("登录", "平台未返回登录凭证", call, &answer));
  }

  // Doubles as the check that a session still works, as an expired one makes data throw
  // SessionExpired.
  SellerProfile profile(Transport& transport, const StoreSession& session) const override {
    HttpAnswer answer;
    const auto found =
        data(transport, "校验登录", request("GET", "/api/seller/profile", session), answer);
    return {textOf(found, "userId"), textOf(found, "nickname")};
  }

  PlatformProduct query(Transport& transport, const StoreSession& session,
                        const std::string& externalId) const override {
    HttpAnswer answer;
    return product(data(transport, "查询商品",
                        request("GET", "/api/goods/" + percentEncoded(externalId), session),
                        answer));
  }

  // The "{}" body matters: request sets the JSON content type only when there is a body. The
  // product returned is read from the platform's answer, so its status is what the platform
  // reports after the change.
  PlatformProduct delist(Transport& transport, const StoreSession& session,
                         const std::string& externalId) const override {
    HttpAnswer answer;
    return product(data(
        transport, "下架商品",
        request("POST", "/api/goods/" + percentEncoded(externalId) + "/off-shelf", session, "{}"),
        answer));
  }

  PlatformProduct relist(Transport& transport, const StoreSession& session,
                         const std::string& externalId) const override {
    HttpAnswer answer;
    return product(data(
        transport, "上架商品",
        request("POST", "/api/goods/" + percentEncoded(externalId) + "/on-shelf", session, "{}"),
        answer));
  }

  // Sent with an empty session, so it works before any store has signed in. An answer without
  // `data` gives an empty object, and so an empty list.
  std::vector<PlatformGame> games(Transport& transport) const override {
    HttpAnswer answer;
    const auto found = data(transport, "读取游戏", request("GET", "/api/games", {}), answer);
    std::vector<PlatformGame> games;
    for (const auto& game : found)
      games.push_back({textOf(game, "gameCode"), textOf(game, "gameName")});
    return games;
  }

  // Reads one page; `total` is the platform's count, from which the caller can tell whether more
  // pages remain. `opened` falls back to false when absent, while batch import stays unset unless
  // the platform states it.
  CataloguePage catalogue(Transport& transport, const StoreSession& session, std::int64_t page,
                          std::int64_t pageSize) const override {
    HttpAnswer answer;
    const auto found = data(transport, "读取游戏目录",
                            request("GET",
                                    "/api/catalog/games?page=" + std::to_string(page) +
                                        "&pageSize=" + std::to_string(pageSize),
                                    session),
                            answer);
    CataloguePage out;
    out.total = found.value("total", std::int64_t{0});
    for (const auto& game : listIn(found, "list")) {
      CatalogueGame item{textOf(game, "gameId"),
                         textOf(game, "gameName"),
                         webAddress(textOf(game, "icon")),
                         game.value("opened", false),
                         flagOf(game, "batchImport"),
                         {},
                         {}};
      if (const auto tpl = game.find("template"); tpl != game.end() && tpl->is_object()) {
        item.templateUrl = webAddress(textOf(*tpl, "url"));
        // The update time describes the template, so it is kept only when the address passed the
        // http(s) check; otherwise both stay empty.
        if (!item.templateUrl.empty()) item.templateUpdatedAt = textOf(*tpl, "updatedAt");
      }
      out.items.push_back(std::move(item));
    }
    return out;
  }

  // Takes one request for the form and then one more per region for its servers, so the number of
  // regions drives how long it takes. A failure of the first request throws; a failed region is
  // noted and the rest go on.
  PublishConfig publishConfig(Transport& transport, const StoreSession& session,
                              const std::string& gameId) const override {
    HttpAnswer answer;
    const auto base = "/api/catalog/games/" + percentEncoded(gameId) + "/publish-config";
    const auto found = data(transport, "读取发布页配置", request("GET", base, session), answer);
    PublishConfig config;
    for (const auto& field : listIn(found, "fields")) {
      config.fields.push_back({textOf(field, "key"), textOf(field, "label"),
                               field.value("required", false), textOf(field, "control"),
                               textsOf(field.value("options", json::array())),
                               textsOf(field.value("modes", json::array()))});
    }
    config.shots = textsOf(found.value("shots", json::array()));
    const auto& regions = listIn(found, "regions");
    for (const auto& region : regions) {
      // `combos` counts the regions asked about, failed ones included. With 45 regions, 40 are
      // asked and the 41st sets `truncated`; with exactly 40 the loop ends by itself and the flag
      // is not set here.
      if (static_cast<std::size_t>(config.combos) >= kMostCombos) {
        config.truncated = true;
        break;
      }
      const auto name = textOf(region, "name");
      ++config.combos;
      try {
        HttpAnswer regionAnswer;
        const auto servers =
            data(transport, "读取区服",
                 request("GET", base + "/servers?region=" + percentEncoded(name), session),
                 regionAnswer);
        for (const auto& server : listIn(servers, "servers")) {
          // A server's path is region then server name, and the label stands in when the platform
          // gives no name, so the second part is empty only if both are missing.
          const auto serverName = textOf(server, "name");
          config.servers.push_back(
              {textOf(server, "id"),
               textOf(server, "label"),
               {name, serverName.empty() ? textOf(server, "label") : serverName}});
        }
      } catch (const PlatformFailure& failure) {
        // An expired session would fail each remaining region in the same way, so it ends the
        // whole read and reaches the caller. Other platform failures become one line in `errors`,
        // and the servers found so far are kept.
        if (failure.kind() == PlatformFailure::Kind::SessionExpired) throw;
        config.errors.push_back(name + "：" + failure.what());
      }
    }
    return config;
  }

  // Here authorization precedes the product: startAuth takes a game code as its subject, and the
  // id of its ticket is what publish sends as `authId`.
  bool authorizesBeforePublish() const override { return true; }

  AuthTicket startAuth(Transport& transport, const StoreSession& session,
                       const std::string& subject) const override {
    HttpAnswer answer;
    return ticket(data(
        transport, "发起扫码授权",
        request("POST", "/api/goods/publish-auth", session, json({{"gameCode", subject}}).dump()),
        answer));
  }

  AuthTicket authStatus(Transport& transport, const StoreSession& session,
                        const std::string& ticketId) const override {
    HttpAnswer answer;
    return ticket(data(
        transport, "查询扫码授权",
        request("GET", "/api/goods/publish-auth/" + percentEncoded(ticketId), session), answer));
  }

  // The price goes out unconverted because this platform counts in cents, as the draft does. The
  // answer is read as the new product, which gives the caller its platform id.
  PlatformProduct publish(Transport& transport, const StoreSession& session,
                          const ProductDraft& draft, const std::string& authId) const override {
    json body = {{"authId", authId},
                 {"gameCode", draft.gameCode},
                 {"title", draft.title},
                 {"description", draft.description},
                 {"images", imagesOf(draft)},
                 {"price", draft.priceCents},
                 {"sellerPhone", draft.sellerPhone},
                 {"gameAccount", draft.gameAccount},
                 {"gamePassword", draft.gamePassword}};
    // Left out entirely when empty, so the platform sees no such field rather than an empty id.
    if (!draft.subAccountId.empty()) body["subAccountId"] = draft.subAccountId;
    HttpAnswer answer;
    return product(
        data(transport, "发布商品", request("POST", "/api/goods", session, body.dump()), answer));
  }

  GoodsPage listGoods(Transport& transport, const StoreSession& session, GoodsTab tab,
                      std::int64_t page) const override {
    static constexpr std::int64_t kPageSize = 50;
    // A new GoodsTab value needs an entry here, as at() throws std::out_of_range for a missing
    // one. All maps to an empty filter, sent as "tab=".
    static const std::map<GoodsTab, std::string> kTabs = {{GoodsTab::All, ""},
                                                          {GoodsTab::OnSale, "on_sale"},
                                                          {GoodsTab::OffShelf, "off_shelf"},
                                                          {GoodsTab::Sold, "sold"},
                                                          {GoodsTab::Reviewing, "reviewing"}};
    HttpAnswer answer;
    const auto found =
        data(transport, "读取商品列表",
             request("GET",
                     "/api/goods?tab=" + kTabs.at(tab) + "&page=" + std::to_string(page) +
                         "&pageSize=" + std::to_string(kPageSize),
                     session),
             answer);
    GoodsPage goods;
    for (const auto& entry : found.value("list", json::array()))
      goods.items.push_back(product(entry));
    goods.total = found.value("total", std::int64_t{0});
    // Rounds up, since the last page may be partly filled: 101 goods give (101 + 49) / 50 = 3
    // pages, 100 give 2 and 0 give 0.
    goods.pages = (goods.total + kPageSize - 1) / kPageSize;
    return goods;
  }

 private:
  // The `data` of a successful answer; the platform's refusals throw.
  static json data(Transport& transport, const std::string& step, const HttpCall& call,
                   HttpAnswer& answer) {
    const auto body = exchange(transport, step, call, answer);
    // An answer without a code counts as -1, so it is treated as a refusal and not as success.
    const auto code = body.value("code", -1);
    if (code == 0) return body.value("data", json::object());
    using Kind = PlatformFailure::Kind;
    // The kind steers callers: publishConfig stops on SessionExpired but carries on after the
    // others. Any code not named here is a plain refusal.
    const auto kind = code == 1001   ? Kind::SessionExpired
                      : code == 4031 ? Kind::Throttled
                                     : Kind::Refused;
    throw PlatformFailure(kind,
                          failureOf(step, body.value("msg", "平台拒绝了请求"), call, &answer));
  }

  // Tolerates missing fields: texts become empty and the price 0, so a price of 0 may also mean
  // that the platform sent none.
  static PlatformProduct product(const json& goods) {
    PlatformProduct product;
    product.externalId = textOf(goods, "goodsId");
    product.externalCode = textOf(goods, "goodsCode");
    product.status = textOf(goods, "status");
    product.rejectReason = textOf(goods, "rejectReason");
    product.title = textOf(goods, "title");
    product.url = textOf(goods, "url");
    product.priceCents = goods.value("price", std::int64_t{0});
    return product;
  }

  static AuthTicket ticket(const json& found) {
    AuthTicket ticket;
    ticket.id = textOf(found, "authId");
    ticket.qrUrl = textOf(found, "qrUrl");
    ticket.status = textOf(found, "status");
    ticket.expired = found.value("expired", false);
    // Looked up first because fromEpochMillis takes the value itself; a null there still gives an
    // empty time.
    if (const auto at = found.find("expiresAt"); at != found.end()) {
      ticket.expiresAt = fromEpochMillis(*at);
    }
    return ticket;
  }
};

// 盼之: a form sign-in and a token header, {success, result} with HTTP statuses, prices in yuan.
class PanzhiDialect final : public PlatformDialect {
 public:
  using PlatformDialect::PlatformDialect;
  std::string_view code() const override { return "panzhi"; }
  // signIn below yields just the token header, yet a Cookie is named as a session header as well.
  std::vector<std::string_view> sessionHeaders() const override { return {"X-Pz-Token", "Cookie"}; }

  StoreSession signIn(Transport& transport, const std::string& account,
                      const std::string& password) const override {
    HttpAnswer answer;
    // Built without a body because request would label one as JSON; the form body and its content
    // type are set by hand afterwards. Both must be set before the call goes out.
    auto call = request("POST", "/openapi/v2/auth/login", {});
    // Encoding keeps the form's own separators apart from the values: a password "a&b=c" is sent
    // as "a%26b%3Dc" and cannot start a new field.
    call.body = "username=" + percentEncoded(account) + "&password=" + percentEncoded(password);
    call.contentType = "application/x-www-form-urlencoded";
    const auto found = result(transport, "登录", call, answer);
    const auto token = textOf(found, "token");
    // A success without a token would otherwise yield a session with an empty header, which would
    // fail later and far from its cause.
    if (token.empty()) {
      throw PlatformFailure(PlatformFailure::Kind::ServerError,
                            failureOf("登录", "平台未返回登录凭证", call, &answer));
    }
    return {{{"X-Pz-Token", token}}};
  }

  SellerProfile profile(Transport& transport, const StoreSession& session) const override {
    HttpAnswer answer;
    const auto found =
        result(transport, "校验登录", request("GET", "/openapi/v2/user/current", session), answer);
    return {textOf(found, "userId"), textOf(found, "nickName")};
  }

  PlatformProduct query(Transport& transport, const StoreSession& session,
                        const std::string& externalId) const override {
    HttpAnswer answer;
    return product(result(
        transport, "查询商品",
        request("GET", "/openapi/v2/products/" + percentEncoded(externalId), session), answer));
  }

  PlatformProduct delist(Transport& transport, const StoreSession& session,
                         const std::string& externalId) const override {
    HttpAnswer answer;
    return product(
        result(transport, "下架商品",
               request("POST", "/openapi/v2/products/" + percentEncoded(externalId) + "/offline",
                       session, "{}"),
               answer));
  }

  PlatformProduct relist(Transport& transport, const StoreSession& session,
                         const std::string& externalId) const override {
    HttpAnswer answer;
    return product(
        result(transport, "上架商品",
               request("POST", "/openapi/v2/products/" + percentEncoded(externalId) + "/online",
                       session, "{}"),
               answer));
  }

  std::vector<PlatformGame> games(Transport& transport) const override {
    HttpAnswer answer;
    const auto found =
        result(transport, "读取游戏", request("GET", "/openapi/v2/games", {}), answer);
    std::vector<PlatformGame> games;
    for (const auto& game : found) games.push_back({textOf(game, "gameId"), textOf(game, "name")});
    return games;
  }

  CataloguePage catalogue(Transport& transport, const StoreSession& session, std::int64_t page,
                          std::int64_t pageSize) const override {
    HttpAnswer answer;
    auto found = result(transport, "读取游戏目录",
                        request("GET",
                                "/openapi/v2/catalog/games?pageNo=" + std::to_string(page) +
                                    "&pageSize=" + std::to_string(pageSize),
                                session),
                        answer);
    // The page may be wrapped once more under "data". The contains test comes first because [] on
    // a non-const object would insert a missing key. Assigning a part of `found` to itself works,
    // as the json assignment takes its argument by value and copies it first.
    if (found.contains("data") && found["data"].is_object()) found = found["data"];
    CataloguePage out;
    out.total = found.value("total", std::int64_t{0});
    for (const auto& game : listIn(found, "records")) {
      // Nothing in the record is read for `opened`, batch import or the template, so false here
      // does not mean the platform called the game closed.
      out.items.push_back({textOf(game, "gameId"),
                           textOf(game, "gameName"),
                           webAddress(textOf(game, "icon")),
                           false,
                           std::nullopt,
                           {},
                           {}});
    }
    return out;
  }

  // A single request brings both fields and servers, so unlike 螃蟹 there is no loop over regions,
  // and `combos`, `truncated` and `errors` keep their defaults.
  PublishConfig publishConfig(Transport& transport, const StoreSession& session,
                              const std::string& gameId) const override {
    HttpAnswer answer;
    auto found = result(
        transport, "读取发布页配置",
        request("GET", "/openapi/v2/catalog/games/" + percentEncoded(gameId) + "/publish-form",
                session),
        answer);
    if (found.contains("data") && found["data"].is_object()) found = found["data"];
    PublishConfig config;
    for (const auto& field : listIn(found, "fields")) {
      auto control = textOf(field, "type");
      // Lowercases the control type, so "SELECT" becomes "select". The cast to unsigned char is
      // needed because tolower is undefined for negative values.
      for (auto& c : control) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      config.fields.push_back({textOf(field, "fieldKey"), textOf(field, "fieldName"),
                               field.value("must", false), control,
                               textsOf(field.value("values", json::array())),
                               textsOf(field.value("scenes", json::array()))});
    }
    for (const auto& server : listIn(found, "servers")) {
      const auto region = textOf(server, "regionName");
      const auto name = textOf(server, "serverName");
      // The path has two parts with a region and one without, so readers must not assume a fixed
      // length.
      std::vector<std::string> path;
      if (!region.empty()) path.push_back(region);
      path.push_back(name);
      config.servers.push_back({textOf(server, "serverId"), name, path});
    }
    config.shots = textsOf(found.value("screenshotWays", json::array()));
    return config;
  }

  // Here the product comes first: startAuth takes a product number as its subject, and publish
  // ignores the authorization id.
  bool authorizesBeforePublish() const override { return false; }

  AuthTicket startAuth(Transport& transport, const StoreSession& session,
                       const std::string& subject) const override {
    HttpAnswer answer;
    auto started = ticket(
        result(transport, "发起授权上号",
               request("POST", "/openapi/v2/products/" + percentEncoded(subject) + "/authorize",
                       session, "{}"),
               answer));
    // ticket leaves the id empty on this platform. Authorization is tracked per product, so the
    // product number becomes the ticket id, and authStatus puts it back into the same "/authorize"
    // path.
    started.id = subject;
    return started;
  }

  AuthTicket authStatus(Transport& transport, const StoreSession& session,
                        const std::string& ticketId) const override {
    HttpAnswer answer;
    auto found = ticket(result(
        transport, "查询授权上号",
        request("GET", "/openapi/v2/products/" + percentEncoded(ticketId) + "/authorize", session),
        answer));
    found.id = ticketId;
    return found;
  }

  PlatformProduct publish(Transport& transport, const StoreSession& session,
                          const ProductDraft& draft, const std::string& /*authId*/) const override {
    json body = {{"gameId", draft.gameCode},
                 {"productName", draft.title},
                 {"productDesc", draft.description},
                 {"pictures", imagesOf(draft)},
                 {"salePrice", formatMoney(draft.priceCents)},
                 {"contactPhone", draft.sellerPhone},
                 {"gameAccount", draft.gameAccount},
                 {"gamePassword", draft.gamePassword}};
    if (!draft.subAccountId.empty()) body["subAccountId"] = draft.subAccountId;
    HttpAnswer answer;
    return product(result(transport, "发布商品",
                          request("POST", "/openapi/v2/products", session, body.dump()), answer));
  }

  GoodsPage listGoods(Transport& transport, const StoreSession& session, GoodsTab tab,
                      std::int64_t page) const override {
    static constexpr std::int64_t kPageSize = 100;
    static const std::map<GoodsTab, std::string> kStatuses = {{GoodsTab::All, ""},
                                                              {GoodsTab::OnSale, "ON_SALE"},
                                                              {GoodsTab::OffShelf, "OFFLINE"},
                                                              {GoodsTab::Sold, "SOLD"},
                                                              {GoodsTab::Reviewing, "UNPUBLISHED"}};
    HttpAnswer answer;
    const auto found = result(
        transport, "读取商品列表",
        request("GET",
                "/openapi/v2/products?status=" + kStatuses.at(tab) +
                    "&pageNo=" + std::to_string(page) + "&pageSize=" + std::to_string(kPageSize),
                session),
        answer);
    GoodsPage goods;
    for (const auto& entry : found.value("records", json::array())) {
      goods.items.push_back(product(entry));
    }
    goods.total = found.value("total", std::int64_t{0});
    // The page count is the platform's own, where 螃蟹 has it worked out from the total; if absent
    // it is 0, even when the page holds goods.
    goods.pages = found.value("pages", std::int64_t{0});
    return goods;
  }

 private:
  // Unwraps `result` when `success` is true and throws otherwise; a missing `success` counts as
  // failure. A success without a result gives an empty object.
  static json result(Transport& transport, const std::string& step, const HttpCall& call,
                     HttpAnswer& answer) {
    const auto body = exchange(transport, step, call, answer);
    if (body.value("success", false)) return body.value("result", json::object());
    using Kind = PlatformFailure::Kind;
    const auto code = body.value("errorCode", "");
    // Either the error code or the HTTP status decides, which works because exchange lets a 4xx
    // with a JSON object through. The session test comes first: TOKEN_INVALID under a 429 is still
    // SessionExpired, while a 429 with no code is Throttled.
    const auto kind = code == "TOKEN_INVALID" || answer.status == 401  ? Kind::SessionExpired
                      : code == "RISK_CONTROL" || answer.status == 429 ? Kind::Throttled
                                                                       : Kind::Refused;
    throw PlatformFailure(kind,
                          failureOf(step, body.value("errorMsg", "平台拒绝了请求"), call, &answer));
  }

  static PlatformProduct product(const json& record) {
    PlatformProduct product;
    product.externalId = textOf(record, "productNo");
    // There is one number per product here, so it serves as both id and code.
    product.externalCode = product.externalId;
    product.status = textOf(record, "status");
    product.publishStep = textOf(record, "publishStep");
    product.rejectReason = textOf(record, "rejectReason");
    product.title = textOf(record, "productName");
    product.url = textOf(record, "detailUrl");
    // textOf lets the price arrive as a string or as a number, 99.5 becoming "99.5", before it is
    // parsed to cents. A missing or unreadable price ends up as 0.
    product.priceCents = parseMoney(textOf(record, "salePrice")).value_or(0);
    return product;
  }

  // Sets no id; both callers fill it in with the product number.
  static AuthTicket ticket(const json& found) {
    AuthTicket ticket;
    ticket.qrUrl = textOf(found, "qrUrl");
    ticket.status = textOf(found, "status");
    ticket.expired = found.value("expired", false);
    ticket.expiresAt = fromBeijingTime(textOf(found, "expiresAt"));
    ticket.publishStep = textOf(found, "publishStep");
    ticket.productStatus = textOf(found, "productStatus");
    return ticket;
  }
};

}  // namespace

// The shared start of each call: base address plus path, the session's headers, then Accept. An
// empty session simply adds no headers. `path` is appended as it stands, so ids in it must already
// be percent-encoded.
HttpCall PlatformDialect::request(std::string method, const std::string& path,
                                  const StoreSession& session, std::string body) const {
  HttpCall call;
  call.method = std::move(method);
  call.url = baseUrl_ + path;
  call.headers = session.headers;
  call.headers.emplace_back("Accept", "application/json");
  call.body = std::move(body);
  // Tests call.body, not the parameter, which has just been moved from. A call without a body gets
  // no content type here.
  if (!call.body.empty()) call.contentType = "application/json";
  call.timeout = timeout_;
  return call;
}

// Builds one dialect per configured address. A code other than the two known ones is skipped
// without an error, and shows up later when dialect is asked for it.
PlatformGateway::PlatformGateway(const GatewayOptions& options) {
  for (const auto& [code, url] : options.baseUrls) {
    if (code == "pangxie") {
      dialects_.emplace(code, std::make_unique<PangxieDialect>(url, options.timeout));
    } else if (code == "panzhi") {
      dialects_.emplace(code, std::make_unique<PanzhiDialect>(url, options.timeout));
    }
  }
}

// The gateway owns the dialect, so the reference must not outlive it. An unknown or unconfigured
// code throws std::invalid_argument rather than a PlatformFailure, so handlers for platform
// failures do not catch it.
const PlatformDialect& PlatformGateway::dialect(std::string_view platformCode) const {
  const auto found = dialects_.find(platformCode);
  if (found == dialects_.end()) {
    throw std::invalid_argument("no dialect for the platform " + std::string(platformCode));
  }
  return *found->second;
}

}  // namespace lx::platform_gateway

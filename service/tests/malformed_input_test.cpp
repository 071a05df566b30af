// Bad input against every list and write route of the assembled service: each query parameter,
// path id and body member gets malformed values (wrong JSON types, text that only looks like a
// date, numbers out of every range, deep nesting). The answer is a 4xx with the error body
// ({code, Chinese message, requestId}), never a 5xx, and the service keeps answering.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/base64url.h"
#include "tests/answers.h"
#include "tests/app_support.h"
#include "tests/browser.h"
#include "tests/demo_service.h"
#include "tests/test_pictures.h"

namespace lx {
namespace {

using nlohmann::json;

// Handed to the demo service when it is built and used again for the tenant login in SetUp, so
// both uses must keep the same text.
constexpr const char* kPassword = "Demo-pass-1";
// The route tables hold paths without this prefix; it is joined on just before sending. It is a
// plain C string, so one side of each join has to be a std::string.
constexpr const char* kApi = "/api/v1";

// What a parameter or member holds; decides which malformed values must be refused.
enum class Kind {
  Text,    // free text: any string may be fine, other JSON types are refused
  Time,    // a date or time as text: text that is not one is refused as well
  Number,  // an integer
  Money,   // an amount (number or text), never negative
  Flag,    // true / false
  List,    // an array
  Object,  // an object
  Any,     // read loosely (ids, enumerations looked up later): only never a 5xx
};

// Pairs the name of a query parameter or body member with the kind that sets the expected answer.
// The query sweep and the body sweep both walk lists of these, one entry per request.
struct Member {
  std::string name;
  Kind kind;
};

// Raw JSON texts sent as a member's value (and, for query parameters, as the text itself).
std::string nested(int depth) {
  // Openers, a 1 in the middle and as many closers: depth 2 gives {"a":{"a":1}}. The text is valid
  // JSON at any depth, so a refusal comes from the type or the depth and not from broken syntax.
  std::string text;
  for (int i = 0; i < depth; ++i) text += R"({"a":)";
  text += "1";
  for (int i = 0; i < depth; ++i) text += "}";
  return text;
}

// Balanced brackets, 280000 bytes in all, so the text is well-formed JSON and only its depth and
// its not being an object speak against it. Built once, because every write route is sent the same
// text.
const std::string kDeepBody = std::string(140000, '[') + std::string(140000, ']');

// Each entry is raw JSON text: those in raw string literals with inner quotes are JSON strings,
// the others are sent bare. mustRefuse and the query sweep compare against these exact texts, so a
// value added or changed here has to be checked against both.
const std::vector<std::string>& malformedValues() {
  // Built on the first call and shared afterwards. The numbers step out of range one by one:
  // 18446744073709551615 is the largest unsigned 64-bit value, the run of nines is beyond any
  // 64-bit integer, and 1e999 is beyond a double.
  static const std::vector<std::string> values{R"("abcd-ef-gh")",
                                               "-1",
                                               "1e999",
                                               "9999999999999999999999",
                                               "18446744073709551615",
                                               R"("")",
                                               "[]",
                                               "{}",
                                               "null",
                                               "true",
                                               "1.5",
                                               "[1]",
                                               R"("2024-13-45T99:99:99Z")",
                                               nested(10),
                                               nested(200)};
  return values;
}

// Whether a member of `kind` must refuse the raw JSON value (4xx); otherwise any answer but a
// 5xx will do (an ignored or clearing value may succeed).
bool mustRefuse(Kind kind, const std::string& raw) {
  // The raw text is compared, not parsed. A null is left open for every kind, since a route may
  // take it as "clear this" or as "not given".
  const bool isNull = raw == "null";
  // Needs a non-empty text, because front() has no character to return otherwise. The value ""
  // passes this, as its raw form is two quote characters.
  const bool isString = raw.front() == '"';
  switch (kind) {
    // Strings are left open even when odd, such as the impossible date; -1, true, [] and {} are
    // not strings and must be refused.
    case Kind::Text:
      return !isNull && !isString;
    // Only null and the empty string may pass. A well-typed string is not enough:
    // "2024-13-45T99:99:99Z" has month 13 and hour 99 and must be refused, as must bare numbers.
    case Kind::Time:
      return !isNull && raw != R"("")";
    // -1 is a proper integer, so the route may take it or refuse it. 1.5 has a fraction, and
    // 18446744073709551615 is whole but too large for a signed 64-bit integer, so both must be
    // refused, and so must the empty string.
    case Kind::Number:
      return !isNull && raw != "-1";
    // 1.5 is a valid amount and the empty string may clear the price, so both are left open. -1 is
    // a number too, but a negative one, and must be refused along with the oversized ones.
    case Kind::Money:
      return !isNull && raw != R"("")" && raw != "1.5";
    // Only the bare word true is a flag among the values. The empty string, -1 and 1.5 must not be
    // converted to one.
    case Kind::Flag:
      return !isNull && raw != "true";
    // The first character settles the type: [] and [1] are arrays and stay open, whatever their
    // elements, and everything else but null must be refused.
    case Kind::List:
      return !isNull && raw.front() != '[';
    // {} and both nested values begin with a brace, so they stay open even at depth 200; an array,
    // a string or a number must be refused.
    case Kind::Object:
      return !isNull && raw.front() != '{';
    case Kind::Any:
      return false;
  }
  // Reached only if kind holds a value outside the enumerators, as each case above returns. It
  // gives the function a result on every path.
  return false;
}

// The text of a malformed query value: a JSON string without its quotes, anything else as is.
std::string queryText(const std::string& raw) {
  // The size check keeps a lone quote character from counting as both ends. The two-character ""
  // becomes an empty text, and "abcd-ef-gh" loses just its quotes. Escapes are not decoded, so a
  // value with a backslash would be sent with it.
  if (raw.size() >= 2 && raw.front() == '"' && raw.back() == '"') {
    return raw.substr(1, raw.size() - 2);
  }
  return raw;
}

// Percent-encodes every byte but the unreserved ones, so that any text reaches the parameter.
std::string encoded(const std::string& text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    // char may be signed. A byte of 0x80 or more would then be negative, which isalnum does not
    // accept and which would give a wrong index after the shift.
    const auto byte = static_cast<unsigned char>(c);
    if (std::isalnum(byte) != 0 || c == '-' || c == '_' || c == '.' || c == '~') {
      out += c;
    } else {
      out += '%';
      // High half first, then the low half: { is 0x7B and becomes %7B, and [1] becomes %5B1%5D.
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

// One matching byte is enough. ASCII lies below 80 and UTF-8 continuation bytes in 80–BF, so only
// a lead byte can fall in the range: 中 is E4 B8 AD and matches on its first byte. An empty or
// purely ASCII message gives false.
bool hasChinese(const std::string& text) {
  // Every CJK ideograph of the basic block is encoded as E4–E9 followed by two more bytes.
  return std::any_of(text.begin(), text.end(), [](char c) {
    // Without the cast a signed char would hold E4 as a negative number, and the comparison with
    // 0xE4 would fail for every Chinese message.
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 0xE4 && byte <= 0xE9;
  });
}

// Runs one service with two signed-in clients: the tenant's, which belongs to the service helper,
// and the platform's, which is kept here. SetUp signs both in, send and browser pick one by Who,
// and expectAnswer holds each answer to the same rules.
class MalformedInputTest : public ::testing::Test {
 protected:
  // Names the session a route is called with. Platform routes need the super administrator's
  // sign-in, so a row with the wrong value would test the access check instead of the input check.
  enum class Who { Tenant, Platform };

  void SetUp() override {
    // A failed ASSERT here also keeps the test body from running, so the sweeps never start
    // without a signed-in tenant.
    ASSERT_EQ(service_.browser().login("demo", kPassword)->status, 200);
    // The super administrator replaces the initial credentials before any platform call.
    platform_.emplace(service_.port());
    // This first sign-in serves only to change the credentials; the sweeps use the account made by
    // the next call.
    ASSERT_EQ(platform_->login("admin", testing::kTestAdminPassword)->status, 200);
    // Renames the administrator and sets a new password in one sealed request. The 204 has to
    // arrive before the second sign-in below, which uses exactly these two values.
    ASSERT_EQ(platform_
                  ->postSealed("/api/v1/auth/change-initial-credentials",
                               {{"username", "boss.one"}, {"password", "New-pass-123"}})
                  ->status,
              204);
    // Puts a new client in place of the first one, so the sign-in under the new name does not
    // build on anything the old client object held.
    platform_.emplace(service_.port());
    ASSERT_EQ(platform_->login("boss.one", "New-pass-123")->status, 200);
  }

  // Returns a reference, so every request for the same Who goes through one client and shares its
  // session. The platform client exists only once SetUp has filled the optional.
  testing::Browser& browser(Who who) {
    return who == Who::Tenant ? service_.browser() : *platform_;
  }

  // The first id of a list answer ("" when empty).
  std::string firstId(const std::string& path, std::size_t at = 0) {
    // The path is given below the API prefix and may carry its own query string, as
    // "/game-accounts?pageSize=3" does.
    const auto list = service_.get(kApi + path);
    // List answers come either as an object with "items" or as a bare array, and both are read the
    // same way from here on.
    const auto& items = list.contains("items") ? list["items"] : list;
    // An answer that is no array, a list too short for `at` and an entry without "id" all give "".
    // With at = 1 the list needs two entries. Callers have to check for the empty text before
    // building a path from it.
    return items.is_array() && items.size() > at ? items[at].value("id", "") : "";
  }

  // The answer is a refusal (when `refuse`) or anything but a server error, and every refusal
  // carries the service's error body.
  void expectAnswer(const httplib::Result& result, bool refuse, const std::string& what) {
    // httplib gives an empty result when no answer arrived, for instance after a dropped
    // connection, and reading the status would then be invalid. The ASSERT leaves only this
    // helper, so the sweep goes on with its next request.
    ASSERT_TRUE(result) << what << ": no answer";
    const int status = result->status;
    EXPECT_LT(status, 500) << what << "\n" << result->body;
    // Together with the check above this asks for 400 to 499. Without `refuse` a success or a
    // redirect is fine as well.
    if (refuse) {
      EXPECT_GE(status, 400) << what << "\n" << result->body;
    }
    // A 405 still counts as a refusal above, but its body is not examined.
    if (status >= 400 && status < 500 && status != 405) {
      // Exceptions are switched off, so a body that is no JSON becomes a discarded value. That is
      // no object, and the next check reports it along with the body instead of the parser
      // throwing out of the test.
      const auto body = json::parse(result->body, nullptr, false);
      ASSERT_TRUE(body.is_object()) << what << "\n" << result->body;
      // value() falls back to "" for a member that is absent, so a missing code and an empty one
      // fail alike. The same holds for requestId, and a missing message has no Chinese in it.
      EXPECT_TRUE(body.value("code", "") != "") << what << "\n" << result->body;
      EXPECT_TRUE(hasChinese(body.value("message", ""))) << what << "\n" << result->body;
      EXPECT_TRUE(body.value("requestId", "") != "") << what << "\n" << result->body;
    }
  }

  // Takes the body as text and not as a json value, so that truncated JSON or 1e999 can be sent at
  // all. `sealed` has to match what the route expects; otherwise the request would be turned away
  // before its members are looked at.
  httplib::Result send(Who who, const std::string& method, const std::string& path,
                       const std::string& rawBody, bool sealed) {
    auto& client = browser(who);
    if (sealed) return client.sendSealedText(method, path, rawBody);
    return client.sendRaw(method, path, rawBody);
  }

  // Built together with the fixture, before SetUp asks for its port. It is declared ahead of the
  // platform client and so destroyed after it, which keeps the service there for as long as the
  // client lives.
  testing::DemoService service_{kPassword};
  // Empty until SetUp, which fills it twice: once for the initial credentials and once for the
  // changed ones.
  std::optional<testing::Browser> platform_;
};

// Looks up real ids first, then runs three table-driven sweeps: query parameters, path ids and
// request bodies. All share one service, so a value that is accepted leaves its change behind for
// later requests. A last plain request checks that the service is still up. A new route needs only
// a row in the matching table.
TEST_F(MalformedInputTest, EveryRouteRefusesMalformedInputWithoutAServerError) {
  using W = Who;
  const auto account = firstId("/game-accounts?pageSize=3");
  // The mark-problem row works on the second account of the list, so a success there does not
  // change the state of the account that the other rows use.
  const auto actionAccount = firstId("/game-accounts?pageSize=3", 1);
  const auto game = firstId("/games");
  const auto server = firstId("/game-servers");
  const auto department = firstId("/departments");
  const auto employee = firstId("/employees");
  const auto item = firstId("/dictionary-items?type=recovery_channel");
  const auto form = service_.get(std::string(kApi) + "/games/" + game + "/attribute-form");
  std::string group, definition, option;
  if (form.contains("groups") && !form["groups"].empty()) group = form["groups"][0].value("id", "");
  // A form without definitions gives an empty array, so the loop does nothing. The first id found
  // names the attribute filters in the query sweep and fills the definition and option rows of the
  // body sweep.
  for (const auto& d : form.value("definitions", json::array())) {
    if (definition.empty()) definition = d.value("id", "");
    if (option.empty() && d.contains("options") && !d["options"].empty()) {
      option = d["options"][0].value("id", "");
    }
  }
  // An empty id would turn "/departments/" + id into a different route, and the rows built on it
  // would pass or fail for the wrong reason. Stopping here keeps the paths below meaningful.
  ASSERT_FALSE(account.empty() || game.empty() || server.empty() || department.empty() ||
               employee.empty() || item.empty() || definition.empty());

  // ---- Query parameters of every list route ------------------------------------------------
  const struct {
    // Given without a query string, since the loop appends one. Parameters are tried one at a
    // time, never in combination.
    std::string path;
    Who who;
    std::vector<Member> params;
  } lists[] = {
      {"/game-accounts",
       W::Tenant,
       {{"page", Kind::Number},
        {"pageSize", Kind::Number},
        {"sortBy", Kind::Any},
        {"sortOrder", Kind::Any},
        {"q", Kind::Text},
        {"keyword", Kind::Text},
        {"view", Kind::Any},
        {"status", Kind::Any},
        {"statuses", Kind::Any},
        {"accountStatus", Kind::Any},
        {"createdFrom", Kind::Time},
        {"createdTo", Kind::Time},
        {"minPrice", Kind::Money},
        {"maxPrice", Kind::Money},
        {"gameId", Kind::Any},
        {"accountType", Kind::Any},
        {"serverId", Kind::Any},
        {"realNameStatus", Kind::Any},
        {"createdBy", Kind::Any},
        {"recoveryEmployeeId", Kind::Any},
        {"recoveryChannelId", Kind::Any},
        {"recoveryStatus", Kind::Any},
        {"recoverySettleStatus", Kind::Any},
        {"distributionTagId", Kind::Any},
        {"dataSource", Kind::Any},
        {"tagId", Kind::Any},
        {"dataIssue", Kind::Any},
        {"hasPhone", Kind::Any},
        {"hasScreenshot", Kind::Any},
        {"loginAccount", Kind::Text},
        {"rebindCooldown", Kind::Any},
        {"attribute." + definition, Kind::Any},
        {"attributeMin." + definition, Kind::Any},
        {"attributeMax." + definition, Kind::Any}}},
      {"/game-accounts/distribute", W::Tenant, {{"keyword", Kind::Any}}},
      {"/game-accounts/export",
       W::Tenant,
       {{"fields", Kind::Any},
        {"utcOffsetMinutes", Kind::Number},
        {"sortBy", Kind::Any},
        {"minPrice", Kind::Money},
        {"createdFrom", Kind::Time},
        {"attribute." + definition, Kind::Any}}},
      {"/game-accounts/intake-check",
       W::Tenant,
       {{"gameId", Kind::Any}, {"loginAccount", Kind::Text}, {"id", Kind::Any}}},
      {"/games",
       W::Tenant,
       {{"page", Kind::Number},
        {"pageSize", Kind::Number},
        {"sortBy", Kind::Any},
        {"sortOrder", Kind::Any},
        {"keyword", Kind::Text},
        {"enabled", Kind::Flag},
        {"vendor", Kind::Text}}},
      {"/game-servers",
       W::Tenant,
       {{"page", Kind::Number},
        {"pageSize", Kind::Number},
        {"sortBy", Kind::Any},
        {"keyword", Kind::Text},
        {"gameId", Kind::Any},
        {"parentId", Kind::Any},
        {"enabled", Kind::Flag},
        {"selectable", Kind::Flag}}},
      {"/game-servers/platform-values", W::Tenant, {{"gameId", Kind::Any}}},
      {"/departments",
       W::Tenant,
       {{"page", Kind::Number},
        {"pageSize", Kind::Number},
        {"keyword", Kind::Text},
        {"enabled", Kind::Flag},
        {"parentId", Kind::Any},
        {"sortBy", Kind::Any}}},
      {"/employees",
       W::Tenant,
       {{"page", Kind::Number},
        {"pageSize", Kind::Number},
        {"keyword", Kind::Text},
        {"enabled", Kind::Flag},
        {"departmentId", Kind::Any},
        {"sortOrder", Kind::Any}}},
      {"/dictionary-items",
       W::Tenant,
       {{"type", Kind::Any},
        {"page", Kind::Number},
        {"pageSize", Kind::Number},
        {"keyword", Kind::Text},
        {"enabled", Kind::Flag},
        {"includeDeleted", Kind::Any}}},
      {"/platforms", W::Tenant, {{"keyword", Kind::Any}}},
      {"/games/" + game + "/attribute-form", W::Tenant, {{"enabled", Kind::Any}}},
  };
  for (const auto& list : lists) {
    for (const auto& param : list.params) {
      for (const auto& raw : malformedValues()) {
        // Quotes go, because a query value has no JSON types: the raw "" is sent as `page=` with
        // nothing behind it.
        const auto text = queryText(raw);
        // A query value is text: only those that cannot be read as the parameter's kind must
        // be refused ("-1" is a page number the service may clamp, "" means "not given").
        bool refuse = false;
        // These four kinds have to be read out of the text, so some texts cannot fit. For the
        // other kinds any text may be acceptable, and only a server error fails the check.
        if (param.kind == Kind::Number || param.kind == Kind::Money || param.kind == Kind::Time ||
            param.kind == Kind::Flag) {
          refuse = text == "abcd-ef-gh" || text == "[]" || text == "{}" || text == "[1]" ||
                   text.front() == '{';
          // An integer parameter must also turn away fractions, words and values past its range,
          // not cut them down: 1.5 must not become page 1.
          if (param.kind == Kind::Number) {
            refuse = refuse || text == "1e999" || text == "9999999999999999999999" ||
                     text == "18446744073709551615" || text == "1.5" || text == "true";
          }
          // 1.5 reads as an amount and is not listed, while -1 is refused here although a Number
          // parameter may take it.
          if (param.kind == Kind::Money) refuse = refuse || text == "1e999" || text == "-1";
        }
        // The name is encoded as well as the value. For the page of the games list and the value
        // [1] the result is /api/v1/games?page=%5B1%5D.
        const auto path =
            std::string(kApi) + list.path + "?" + encoded(param.name) + "=" + encoded(text);
        expectAnswer(browser(list.who).get(path), refuse, "GET " + path);
      }
    }
  }

  // ---- Path ids --------------------------------------------------------------------------
  const std::string badIds[] = {
      "abcd-ef-gh",         "-1", "9999999999999999999999", "%00", "null", "..%2F..%2Fetc",
      std::string(300, 'x')};
  const struct {
    std::string method;
    // The bad id goes between prefix and suffix. In the row whose prefix ends in "/actions/" the
    // account is real and the bad text stands where the action's name belongs.
    std::string prefix;
    std::string suffix;
    Who who;
  } idRoutes[] = {
      {"GET", "/game-accounts/", "", W::Tenant},
      {"GET", "/game-accounts/", "/public-product", W::Tenant},
      {"GET", "/game-accounts/", "/data-sources", W::Tenant},
      {"POST", "/game-accounts/", "/credentials/reveal", W::Tenant},
      {"POST", "/game-accounts/", "/actions/void", W::Tenant},
      {"POST", "/game-accounts/" + account + "/actions/", "", W::Tenant},
      {"GET", "/departments/", "", W::Tenant},
      {"PATCH", "/departments/", "", W::Tenant},
      {"DELETE", "/departments/", "", W::Tenant},
      {"GET", "/employees/", "", W::Tenant},
      {"PATCH", "/employees/", "", W::Tenant},
      {"DELETE", "/employees/", "", W::Tenant},
      {"GET", "/dictionary-items/", "", W::Tenant},
      {"PATCH", "/dictionary-items/", "", W::Tenant},
      {"DELETE", "/dictionary-items/", "", W::Tenant},
      {"GET", "/games/", "", W::Platform},
      {"PATCH", "/games/", "", W::Platform},
      {"DELETE", "/games/", "", W::Platform},
      {"GET", "/games/", "/attribute-form", W::Tenant},
      {"POST", "/games/", "/attribute-groups", W::Platform},
      {"PATCH", "/games/" + game + "/attribute-definitions/", "", W::Platform},
      {"DELETE", "/games/" + game + "/attribute-options/", "", W::Platform},
      {"GET", "/game-servers/", "", W::Platform},
      {"PATCH", "/game-servers/", "", W::Platform},
      {"DELETE", "/game-servers/", "", W::Platform},
  };
  for (const auto& route : idRoutes) {
    for (const auto& id : badIds) {
      // The ids are joined as they stand and not passed through encoded(), because some are
      // already percent-encoded: %00 is a zero byte and ..%2F..%2Fetc hides its slashes. Encoding
      // them again would turn %00 into %2500, a harmless text.
      const auto path = std::string(kApi) + route.prefix + id + route.suffix;
      // Every pair of route and id has to be refused. The body is an empty object for each method,
      // so a write route finds valid JSON and the id is what remains to object to.
      expectAnswer(browser(route.who).sendRaw(route.method, path, "{}"), true,
                   route.method + " " + path);
    }
  }

  // ---- Body members of every write route ---------------------------------------------------
  const std::vector<Member> accountForm{{"gameId", Kind::Text},
                                        {"accountType", Kind::Text},
                                        {"serverId", Kind::Text},
                                        {"loginAccount", Kind::Text},
                                        {"password", Kind::Text},
                                        {"uid", Kind::Text},
                                        {"realNameStatus", Kind::Text},
                                        {"costPrice", Kind::Money},
                                        {"sellingPrice", Kind::Money},
                                        {"negotiable", Kind::Flag},
                                        {"boundPhone", Kind::Text},
                                        {"sellerPhone", Kind::Text},
                                        {"recoveryEmployeeId", Kind::Text},
                                        {"recoveryChannelId", Kind::Text},
                                        {"recoveryPaidAt", Kind::Time},
                                        {"distributionTagId", Kind::Text},
                                        {"tagIds", Kind::List},
                                        {"rebindAt", Kind::Time},
                                        {"productTitle", Kind::Text},
                                        {"productDescription", Kind::Text},
                                        {"notes", Kind::Text},
                                        {"gameAttributes", Kind::Object},
                                        {"version", Kind::Any}};
  // Shared by all the body makers below that need a fresh name, each of which raises it before
  // use. No number comes twice in the test, whichever route takes it.
  int created = 0;
  // A game and a login name are the starting point for a new account. The first call gives
  // bad-input-1, and each further call a new name, so an account created by an earlier request
  // does not cause a duplicate.
  const auto newAccount = [&] {
    return json{{"gameId", game}, {"loginAccount", "bad-input-" + std::to_string(++created)}};
  };
  const struct {
    std::string method;
    std::string path;
    Who who;
    // Selects between the sealed and the plain way of sending in send().
    bool sealed;
    // A function and not a fixed body, because it is called anew for each request and rows that
    // create records need a new name each time.
    std::function<json()> base;  // a valid body each member is replaced in
    // An empty list has a second meaning: the route is not required to refuse a body that is no
    // JSON object, as with the reveal row. It then only has to avoid a server error.
    std::vector<Member> members;
  } writes[] = {
      {"POST", "/game-accounts", W::Tenant, true, newAccount, accountForm},
      {"PATCH", "/game-accounts/" + account, W::Tenant, true, [] { return json::object(); },
       accountForm},
      {"POST",
       "/game-accounts/" + account + "/screenshots",
       W::Tenant,
       false,
       [] {
         // A real two by two picture, so that a bad mimeType or purpose is tried next to data that
         // does hold a PNG.
         return json{{"data", base64Encode(testing::stripedPng(2, 2))},
                     {"mimeType", "image/png"},
                     {"purpose", "game"}};
       },
       {{"data", Kind::Text}, {"mimeType", Kind::Text}, {"purpose", Kind::Text}}},
      {"POST",
       "/game-accounts/" + account + "/screenshots/order",
       W::Tenant,
       false,
       [] {
         return json{{"ids", json::array()}};
       },
       {{"ids", Kind::List}}},
      {"POST",
       "/phone-uploads",
       W::Tenant,
       false,
       [] {
         return json{{"label", "账号"}, {"purpose", "game"}};
       },
       {{"label", Kind::Text}, {"purpose", Kind::Text}}},
      {"PATCH",
       "/game-accounts/batch",
       W::Tenant,
       false,
       [&] {
         // The braces matter: nlohmann reads a list of pairs led by strings as an object, so the
         // inner part is one object with an id and the outermost pair makes it an array with a
         // single entry.
         return json{{"items", {{{"id", account}}}}};
       },
       {{"items", Kind::List},
        {"distributionTagIds", Kind::List},
        {"priceChange", Kind::Object},
        {"mode", Kind::Any},
        {"tagMode", Kind::Any},
        {"value", Kind::Any},
        {"tagIds", Kind::List},
        {"distributionTagId", Kind::Text}}},
      {"POST",
       "/role-permissions/roles",
       W::Tenant,
       false,
       [] {
         return json{{"name", "测试角色"}, {"description", ""}};
       },
       {{"name", Kind::Text}, {"description", Kind::Text}}},
      {"PUT",
       "/role-permissions",
       W::Tenant,
       false,
       [] {
         return json{{"policies", json::object()}};
       },
       {{"policies", Kind::Object}}},
      {"PUT",
       "/role-permissions/order",
       W::Tenant,
       false,
       [] {
         return json{{"order", json::array()}};
       },
       {{"order", Kind::List}}},
      {"PUT",
       "/navigation/account-views",
       W::Tenant,
       false,
       [] {
         // One complete view. The names id, name, tab, filters and columns in the member list are
         // added beside "views", not inside this view, and are only checked for server errors.
         return json{{"views",
                      {{{"id", "v1"},
                        {"name", "常用"},
                        {"tab", "manage"},
                        {"filters", {{"minPrice", "1"}}},
                        {"columns", {"number"}}}}}};
       },
       {{"views", Kind::List},
        {"version", Kind::Number},
        {"id", Kind::Any},
        {"name", Kind::Any},
        {"tab", Kind::Any},
        {"filters", Kind::Any},
        {"columns", Kind::Any}}},
      {"POST",
       "/game-accounts/" + actionAccount + "/actions/mark-problem",
       W::Tenant,
       false,
       [] {
         return json{{"reason", "测试"}};
       },
       {{"reason", Kind::Text}}},
      {"POST",
       "/game-accounts/" + account + "/credentials/reveal",
       W::Tenant,
       false,
       [] { return json::object(); },
       {}},
      {"POST",
       "/game-accounts/distribute-check",
       W::Tenant,
       false,
       [&] {
         return json{{"accountIds", {account}}};
       },
       {{"accountIds", Kind::List}}},
      {"POST",
       "/game-accounts/delist-preview",
       W::Tenant,
       false,
       [&] {
         return json{{"accountIds", {account}}};
       },
       {{"accountIds", Kind::List}}},
      {"POST",
       "/game-accounts/distribute",
       W::Tenant,
       false,
       [&] {
         // Holds just these two members. storeIds, scheduledAt and relistModes are absent here and
         // come in one at a time through the splice below.
         return json{{"accountIds", {account}}, {"action", "list"}};
       },
       {{"accountIds", Kind::List},
        {"storeIds", Kind::List},
        {"action", Kind::Any},
        {"scheduledAt", Kind::Time},
        {"relistModes", Kind::Any}}},
      {"POST",
       "/departments",
       W::Tenant,
       false,
       [&] {
         // A replacement such as enabled = true may succeed and create the department, so each
         // request brings a new name.
         return json{{"name", "部门" + std::to_string(++created)}};
       },
       {{"name", Kind::Text},
        {"parentId", Kind::Text},
        {"sortOrder", Kind::Number},
        {"enabled", Kind::Flag}}},
      {"PATCH",
       "/departments/" + department,
       W::Tenant,
       false,
       [] { return json::object(); },
       {{"name", Kind::Text},
        {"parentId", Kind::Text},
        {"sortOrder", Kind::Number},
        {"enabled", Kind::Flag}}},
      {"POST",
       "/employees",
       W::Tenant,
       false,
       [&] {
         // The department is a real one and the username is new each time, which leaves the
         // replaced member as the thing to object to.
         return json{{"username", "bad.input" + std::to_string(++created)},
                     {"password", "Secret-pass-1"},
                     {"displayName", "员工"},
                     {"departmentId", department}};
       },
       {{"username", Kind::Text},
        {"password", Kind::Text},
        {"displayName", Kind::Text},
        {"departmentId", Kind::Text},
        {"roles", Kind::List},
        {"enabled", Kind::Flag},
        {"avatar", Kind::Text}}},
      {"PATCH",
       "/employees/" + employee,
       W::Tenant,
       false,
       [] { return json::object(); },
       {{"displayName", Kind::Text},
        {"departmentId", Kind::Text},
        {"roles", Kind::List},
        {"enabled", Kind::Flag},
        {"avatar", Kind::Text},
        {"password", Kind::Text}}},
      {"POST",
       "/dictionary-items",
       W::Tenant,
       false,
       [&] {
         // Uses the same type as the item looked up at the start, with an id of its own for every
         // request.
         return json{{"id", "bad-input-" + std::to_string(++created)},
                     {"type", "recovery_channel"},
                     {"label", "渠道"}};
       },
       {{"id", Kind::Text},
        {"type", Kind::Text},
        {"label", Kind::Text},
        {"enabled", Kind::Flag},
        {"sortOrder", Kind::Number}}},
      {"PATCH",
       "/dictionary-items/" + item,
       W::Tenant,
       false,
       [] { return json::object(); },
       {{"label", Kind::Text}, {"enabled", Kind::Flag}, {"sortOrder", Kind::Number}}},
      {"PUT",
       "/company/account-settings",
       W::Tenant,
       false,
       [] {
         return json{{"saleWaitReminderDays", 7}};
       },
       {{"saleWaitReminderDays", Kind::Number}}},
      {"POST",
       "/games",
       W::Platform,
       false,
       [&] {
         return json{{"name", "游戏" + std::to_string(++created)}};
       },
       {{"name", Kind::Text},
        {"code", Kind::Text},
        {"vendor", Kind::Text},
        {"enabled", Kind::Flag},
        {"sortOrder", Kind::Number},
        {"iconUrl", Kind::Text},
        {"coverUrl", Kind::Text},
        {"accountTypes", Kind::Any},
        {"fieldSettings", Kind::Any},
        {"platforms", Kind::Any}}},
      {"PATCH",
       "/games/" + game,
       W::Platform,
       false,
       [] { return json::object(); },
       {{"name", Kind::Text},
        {"enabled", Kind::Flag},
        {"sortOrder", Kind::Number},
        {"accountTypes", Kind::Any},
        {"fieldSettings", Kind::Any}}},
      {"POST",
       "/game-servers",
       W::Platform,
       false,
       [&] {
         // Refers to an existing game, so a request with a bad name or flag is not refused merely
         // for an unknown gameId.
         return json{{"gameId", game}, {"name", "区服" + std::to_string(++created)}};
       },
       {{"gameId", Kind::Text},
        {"name", Kind::Text},
        {"parentId", Kind::Text},
        {"code", Kind::Text},
        {"enabled", Kind::Flag},
        {"selectable", Kind::Flag},
        {"sortOrder", Kind::Number},
        {"platforms", Kind::Any}}},
      {"PATCH",
       "/game-servers/" + server,
       W::Platform,
       false,
       [] { return json::object(); },
       {{"name", Kind::Text}, {"enabled", Kind::Flag}, {"sortOrder", Kind::Number}}},
      {"POST",
       "/games/" + game + "/attribute-groups",
       W::Platform,
       false,
       [&] {
         return json{{"name", "分组" + std::to_string(++created)}};
       },
       {{"name", Kind::Text},
        {"code", Kind::Any},
        {"enabled", Kind::Flag},
        {"sortOrder", Kind::Number}}},
      {"POST",
       "/games/" + game + "/attribute-definitions",
       W::Platform,
       false,
       [&] {
         // The code is built with underscores and a new number each time, and the control type is
         // plain text.
         return json{{"code", "bad_input_" + std::to_string(++created)},
                     {"label", "属性"},
                     {"controlType", "text"}};
       },
       {{"code", Kind::Text},
        {"label", Kind::Text},
        {"controlType", Kind::Text},
        {"valueType", Kind::Text},
        {"groupId", Kind::Any},
        {"rules", Kind::Object},
        {"filterable", Kind::Flag},
        {"isPublic", Kind::Flag},
        {"requiredOnIntake", Kind::Flag},
        {"requiredOnListing", Kind::Flag},
        {"enabled", Kind::Flag},
        {"sortOrder", Kind::Number},
        {"unit", Kind::Text},
        {"helpText", Kind::Text},
        {"category", Kind::Any}}},
      {"PATCH",
       "/games/" + game + "/attribute-definitions/" + definition,
       W::Platform,
       false,
       [] { return json::object(); },
       {{"label", Kind::Text},
        {"rules", Kind::Object},
        {"enabled", Kind::Flag},
        {"sortOrder", Kind::Number}}},
      {"POST",
       "/games/" + game + "/attribute-options",
       W::Platform,
       false,
       [&] {
         // Attaches the option to the definition found at the start, under a new label for each
         // request.
         return json{{"attributeId", definition}, {"label", "选项" + std::to_string(++created)}};
       },
       {{"attributeId", Kind::Text},
        {"label", Kind::Any},
        {"sortOrder", Kind::Number},
        {"enabled", Kind::Flag}}},
      {"PATCH",
       "/saas/channels/pangxie",
       W::Platform,
       false,
       [] {
         return json{{"enabled", true}};
       },
       {{"enabled", Kind::Flag}}},
      {"POST",
       "/saas/sync-accounts",
       W::Platform,
       false,
       [] {
         return json{{"channelCode", "panzhi"}};
       },
       {{"channelCode", Kind::Text},
        {"accountType", Kind::Text},
        {"notes", Kind::Text},
        {"loginAccount", Kind::Text},
        {"password", Kind::Text}}},
      {"POST",
       "/saas/platform-games/unknown/actions/enable",
       W::Platform,
       false,
       [] { return json::object(); },
       {{"panzhiGameId", Kind::Text}}},
      {"POST",
       "/saas/game-configs/" + game + "/pangxie/actions/apply",
       W::Platform,
       false,
       [] {
         return json{{"ids", json::array({"none"})}};
       },
       {{"ids", Kind::Any}}},
      {"POST",
       "/auth/tenant",
       W::Tenant,
       false,
       [] { return json::object(); },
       {{"tenantId", Kind::Text}}},
      {"POST",
       "/auth/login",
       W::Tenant,
       true,
       [] {
         // Neither the demo user nor its password is sent, so none of these requests signs the
         // shared tenant client in again as demo.
         return json{{"username", "nobody"}, {"password", "wrong-pass-1"}};
       },
       {{"username", Kind::Text},
        {"password", Kind::Text},
        {"rememberAccount", Kind::Flag},
        {"client", Kind::Text}}},
      {"POST",
       "/auth/change-initial-credentials",
       W::Platform,
       true,
       [] { return json::object(); },
       {{"username", Kind::Text}, {"password", Kind::Text}}},
      {"POST",
       "/public/register",
       W::Tenant,
       true,
       [] { return json::object(); },
       {{"companyName", Kind::Text},
        {"contactName", Kind::Text},
        {"phone", Kind::Text},
        {"username", Kind::Text},
        {"password", Kind::Text}}},
  };
  for (const auto& route : writes) {
    const auto path = std::string(kApi) + route.path;
    const auto what = route.method + " " + path;
    // Whole bodies that are no JSON object: refused by every route that reads a body.
    for (const std::string& raw :
         {std::string("[]"), std::string("null"), std::string("true"), std::string("1e999"),
          std::string("\"text\""), std::string("{\"a\":"), std::string("not json")}) {
      // The texts cover a wrong top-level type, a number no double can hold, an object cut off
      // after its colon and plain words. They are sent as they are, without a base body.
      expectAnswer(send(route.who, route.method, path, raw, route.sealed), !route.members.empty(),
                   std::string(what).append(" body ").append(raw));
    }
    // A valid object whose only member is "a". A route may ignore a name it does not know, so no
    // refusal is demanded.
    expectAnswer(send(route.who, route.method, path, nested(10), route.sealed), false,
                 what + " nested body");
    // Deep enough to exhaust the stack of anything that walks it recursively.
    expectAnswer(send(route.who, route.method, path, kDeepBody, route.sealed),
                 !route.members.empty(), what + " deeply nested body");
    for (const auto& member : route.members) {
      for (const auto& raw : malformedValues()) {
        // Made anew for every value, so nothing from the previous replacement remains and the
        // counter moves on.
        auto body = route.base();
        // Takes the valid value out first; otherwise the key would stand in the text twice and the
        // outcome would depend on which one the parser keeps. Erasing a key that is absent does
        // nothing, but the base has to be an object.
        body.erase(member.name);
        auto text = body.dump();
        text.pop_back();  // the member is spliced in as raw JSON, so that 1e999 stays itself
        // The comma is needed only when other members remain. After an empty base, "{," would be a
        // syntax error, and every value would be refused for that and not for its type.
        if (!body.empty()) text += ',';
        // Dumping the name as JSON adds its quotes. With loginAccount and -1, a base holding only
        // gameId "g1" besides ends up as {"gameId":"g1","loginAccount":-1}.
        text += json(member.name).dump();
        text += ':';
        text += raw;
        text += '}';
        // The label carries route, member and raw value, which is enough to repeat a single
        // failing request out of the whole sweep.
        expectAnswer(send(route.who, route.method, path, text, route.sealed),
                     mustRefuse(member.kind, raw),
                     std::string(what).append(" ").append(member.name).append("=").append(raw));
      }
    }
  }

  // Still serving.
  const auto status = service_.browser().get("/api/v1/auth/status");
  // Stops before the status is read if the service no longer answers at all, for example because
  // one of the deep bodies brought it down.
  ASSERT_TRUE(status);
  EXPECT_EQ(status->status, 200);
}

}  // namespace
}  // namespace lx

/*
 * Simulates two trading platforms over one Store: sellers sign in, authorize by QR code and
 * publish products, which then pass through review, sale and trading. No background work runs;
 * records hold due times, and settleAuth and settleProduct bring them up to date when they are
 * read. Entry points take mutex_, and helpers such as loadProduct and newAuth expect it to be
 * held. Review and QR plans are copied from Faults into the records, so a later plan change leaves
 * a running review or authorization alone.
 */
#include "platform.h"

#include "catalogue.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <regex>

namespace sandbox {
namespace {

using nlohmann::json;

// Used for sellers whose entry names no sessionSeconds: 43,200 seconds, which login turns into
// 43,200,000 ms.
constexpr int64_t kDefaultSessionSeconds = int64_t{12} * 3600;
// These step texts are stored in products and compared on later reads. The publish-step script in
// Faults accepts the same words and they are copied straight into publishStep, so the two places
// must change together.
constexpr const char* kStepAuthorize = "授权上号";
constexpr const char* kStepProcessing = "平台处理中";
constexpr const char* kStepResubmit = "重新提交账号密码";
constexpr const char* kStepManual = "人工处理";
constexpr const char* kStepRepublish = "重新发布";
// Statuses of an authorization. The QR plan's result becomes the status as text, so the end values
// here must equal the results Faults accepts.
constexpr const char* kAuthWaiting = "待扫码";
constexpr const char* kAuthScanning = "授权中";
constexpr const char* kAuthOk = "授权成功";
constexpr const char* kAuthManual = "需人工处理";

PlatformError bad(const std::string& message) { return {Refusal::BadInput, message}; }

PlatformError wrongState(const json& product, const std::string& action) {
  return {Refusal::WrongState,
          "商品当前状态为" + product.at("state").get<std::string>() + "，无法" + action};
}

bool isDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Refuses a missing key, null, a non-string and an empty text with the same message. max counts
// bytes, so 180 allows 60 Chinese characters of three UTF-8 bytes each.
std::string requiredText(const json& fields, const char* key, const char* name, size_t max) {
  if (!fields.contains(key) || !fields.at(key).is_string()) {
    throw bad(std::string("请填写") + name);
  }
  auto text = fields.at(key).get<std::string>();
  if (text.empty()) {
    throw bad(std::string("请填写") + name);
  }
  if (text.size() > max) {
    throw bad(std::string(name) + "过长");
  }
  return text;
}

// Shifts the time by eight hours and then reads it as UTC, so the result does not depend on the
// machine's time zone: 17:00 UTC is 01:00 in Beijing and gives the next day's date.
std::string beijingDate(int64_t ms) {
  const std::time_t seconds = static_cast<std::time_t>(ms / 1000 + int64_t{8} * 3600);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char buffer[16];
  std::strftime(buffer, sizeof buffer, "%Y%m%d", &parts);
  return buffer;
}

// Platform-side writes (seed, control edit) may set any state or step, but only real ones.
void checkStateAndStep(const json& body) {
  static const std::vector<std::string> states = {
      state::kReviewing, state::kOnSale, state::kRejected, state::kOffShelf,
      state::kTrading,   state::kSold,   state::kDeleted,  state::kUnpublished};
  static const std::vector<std::string> steps = {kStepAuthorize, kStepProcessing, kStepResubmit,
                                                 kStepManual, kStepRepublish};
  const auto oneOf = [](const json& value, const std::vector<std::string>& allowed) {
    return value.is_string() &&
           std::find(allowed.begin(), allowed.end(), value.get<std::string>()) != allowed.end();
  };
  if (body.contains("state") && !oneOf(body.at("state"), states)) {
    throw ControlError(400, "bad_input", "未知的商品状态");
  }
  // A null step is accepted, since that is how a product with no pending step is stored.
  if (body.contains("publishStep") && !body.at("publishStep").is_null() &&
      !oneOf(body.at("publishStep"), steps)) {
    throw ControlError(400, "bad_input", "未知的发布步骤");
  }
}

}  // namespace

// Checks seller-supplied fields and returns a new object with the accepted ones. With partial
// false, missing optional fields get empty defaults and missing required ones throw; with partial
// true, just the fields present are checked and returned. Keys not handled here, such as state or
// sellerId, are not copied, so a caller can merge the result without letting a request overwrite
// them.
json validateFields(const json& fields, const json& game, bool partial) {
  if (!fields.is_object()) {
    throw bad("请求体必须是 JSON 对象");
  }
  json out = json::object();
  // Treats null like a missing key. In a partial update a null title therefore means no change,
  // while in a full check requiredText refuses it.
  const auto has = [&](const char* key) {
    return fields.contains(key) && !fields.at(key).is_null();
  };
  if (!partial || has("title")) {
    out["title"] = requiredText(fields, "title", "商品标题", 180);
  }
  if (has("description")) {
    // The limit is in bytes: 2000 Chinese characters of three bytes each make 6000.
    if (!fields.at("description").is_string() ||
        fields.at("description").get<std::string>().size() > 6000) {
      throw bad("商品描述必须是不超过 2000 字的文本");
    }
    out["description"] = fields.at("description");
  } else if (!partial) {
    out["description"] = "";
  }
  if (!partial || has("priceCents")) {
    // Prices are whole cents. The upper limit of 100000000000 cents is 1,000,000,000 yuan, and
    // 458.5 is refused because it is not an integer.
    if (!has("priceCents") || !fields.at("priceCents").is_number_integer() ||
        fields.at("priceCents").get<int64_t>() <= 0 ||
        fields.at("priceCents").get<int64_t>() > 100000000000) {
      throw bad("价格必须是大于 0 的金额");
    }
    out["priceCents"] = fields.at("priceCents");
  }
  if (has("images")) {
    const auto& images = fields.at("images");
    if (!images.is_array() || images.size() > 30 ||
        !std::all_of(images.begin(), images.end(), [](const json& url) {
          return url.is_string() && !url.get<std::string>().empty();
        })) {
      throw bad("图片必须是不超过 30 个网址的列表");
    }
    out["images"] = images;
  } else if (!partial) {
    out["images"] = json::array();
  }
  if (!partial || has("sellerPhone")) {
    const auto phone = requiredText(fields, "sellerPhone", "卖家手机号", 11);
    // regex_match has to match the whole text, so the number must be exactly a 1 and ten more
    // digits. Longer input has already been refused as too long by requiredText.
    if (!std::regex_match(phone, std::regex("1[0-9]{10}"))) {
      throw bad("卖家手机号必须是 11 位手机号码");
    }
    out["sellerPhone"] = phone;
  }
  if (has("subAccountId")) {
    if (!fields.at("subAccountId").is_string()) {
      throw bad("子账号编号必须是文本");
    }
    out["subAccountId"] = fields.at("subAccountId");
  } else if (!partial) {
    out["subAccountId"] = "";
  }
  if (!partial || has("gameAccount")) {
    out["gameAccount"] = requiredText(fields, "gameAccount", "游戏账号", 100);
  }
  if (!partial || has("gamePassword")) {
    out["gamePassword"] = requiredText(fields, "gamePassword", "游戏密码", 100);
  }
  if (has("attributes")) {
    const auto& attributes = fields.at("attributes");
    if (!attributes.is_object()) {
      throw bad("商品属性必须是对象");
    }
    for (const auto& item : attributes.items()) {
      const std::string& key = item.key();
      const json& value = item.value();
      // The game record defines which attributes exist, so the same key can be valid for one game
      // and unknown for another.
      const auto& config = game.at("attributes");
      const auto found = std::find_if(config.begin(), config.end(),
                                      [&](const json& item) { return item.at("key") == key; });
      if (found == config.end()) {
        throw bad("未知的商品属性：" + key);
      }
      const auto type = found->at("type").get<std::string>();
      const auto name = found->at("name").get<std::string>();
      // Compares against the options of the attribute just found. It runs for select and multi
      // alone, so the other types need no options list.
      const auto inOptions = [&](const json& option) {
        const auto& options = found->at("options");
        return option.is_string() &&
               std::find(options.begin(), options.end(), option) != options.end();
      };
      // Each type accepts one shape of value. An empty list passes for multi, because all_of holds
      // on an empty range, and a type outside these four is refused since no branch matches.
      const bool valid = (type == "select" && inOptions(value)) ||
                         (type == "multi" && value.is_array() &&
                          std::all_of(value.begin(), value.end(), inOptions)) ||
                         (type == "number" && value.is_number() && value.get<double>() >= 0) ||
                         (type == "text" && value.is_string());
      if (!valid) {
        throw bad("商品属性“" + name + "”的取值无效");
      }
    }
    // Copied whole. On an update this replaces the stored attributes object, so attributes left
    // out of the request are gone afterwards.
    out["attributes"] = attributes;
  } else if (!partial) {
    out["attributes"] = json::object();
  }
  return out;
}

Platform::Platform(Store& store, Clock& clock, Faults& faults)
    : store_(store), clock_(clock), faults_(faults), random_(std::random_device{}()) {
  // Restores the shift saved by advanceClock. Stored expiry and due times were computed with it,
  // so starting from zero would push them further into the future.
  clock_.setOffsetSeconds(store_.value("clock-offset-seconds"));
  // Seeding happens just when both platforms lack games. A store where one platform still has
  // games keeps its state as it is.
  if (store_.all("pangxie", "game").empty() && store_.all("panzhi", "game").empty()) {
    // A store written before each platform had its own catalogue holds one shared list.
    for (const auto& game : store_.all("_", "game")) {
      store_.erase("_", "game", game.at("gameCode").get<std::string>());
    }
    seedCatalogue();
  }
}

// Writes each built-in game with its default config under the same id. The ordinal restarts for
// each platform and counts from 1.
void Platform::seedCatalogue() {
  for (const std::string platform : {"pangxie", "panzhi"}) {
    int ordinal = 0;
    for (const auto& game : catalogue::builtIn(platform)) {
      const auto id = game.at("gameCode").get<std::string>();
      store_.put(platform, "game", id, game);
      store_.put(platform, "game-config", id, catalogue::defaultConfig(platform, game, ++ordinal));
    }
  }
}

std::string Platform::randomToken() {
  static const char* hex = "0123456789abcdef";
  std::string token;
  for (int i = 0; i < 32; ++i) {
    token += hex[random_() % 16];
  }
  return token;
}

// ---- sellers and sessions ----

json Platform::sellerByAccount(const std::string& platform, const std::string& account) {
  for (auto& seller : store_.all(platform, "seller")) {
    if (seller.at("account") == account) {
      return seller;
    }
  }
  return nullptr;
}

json Platform::login(const std::string& platform, const std::string& account,
                     const std::string& password) {
  const std::lock_guard lock(mutex_);
  if (account.empty() || password.empty()) {
    throw bad("请输入账号和密码");
  }
  const auto seller = sellerByAccount(platform, account);
  // An unknown account and a wrong password give the same refusal. The login restriction is tested
  // after this, so it is reported just to someone who gave the right password.
  if (seller.is_null() || seller.at("password") != password) {
    throw PlatformError(Refusal::LoginFailed, "账号或密码错误");
  }
  if (seller.value("refusedLogin", false)) {
    throw PlatformError(Refusal::LoginRefused, "该账号已被限制登录，请联系平台客服");
  }
  const int64_t now = clock_.nowMs();
  json session = {
      {"token", randomToken()},
      {"sellerId", seller.at("id")},
      {"createdAt", now},
      {"expiresAt", now + seller.value("sessionSeconds", kDefaultSessionSeconds) * 1000}};
  // The token is the store key, which lets sellerForSession find the session directly. The end
  // time is fixed here, so changing a seller's sessionSeconds affects later logins and not this
  // one.
  store_.put(platform, "session", session.at("token").get<std::string>(), session);
  return {{"session", session}, {"seller", seller}};
}

json Platform::sellerForSession(const std::string& platform, const std::string& token) {
  const std::lock_guard lock(mutex_);
  const auto session = token.empty() ? std::nullopt : store_.get(platform, "session", token);
  // A session whose end equals the current time is already over. expireSessions relies on this
  // when it sets the end to now.
  if (!session || session->at("expiresAt").get<int64_t>() <= clock_.nowMs()) {
    throw PlatformError(Refusal::SessionInvalid, "登录已失效，请重新登录");
  }
  auto seller =
      store_.get(platform, "seller", std::to_string(session->at("sellerId").get<int64_t>()));
  // A session can outlast its seller's record; the answer is then the same as for an expired
  // session.
  if (!seller) {
    throw PlatformError(Refusal::SessionInvalid, "登录已失效，请重新登录");
  }
  return *seller;
}

std::optional<json> Platform::seller(const std::string& platform, int64_t id) {
  const std::lock_guard lock(mutex_);
  return store_.get(platform, "seller", std::to_string(id));
}

// ---- catalogue ----

json Platform::gameRecord(const std::string& platform, const std::string& gameId) {
  auto game = gameId.empty() ? std::nullopt : store_.get(platform, "game", gameId);
  if (!game) {
    throw PlatformError(Refusal::GameNotFound, "游戏不存在：" + gameId);
  }
  return *game;
}

std::vector<json> Platform::games(const std::string& platform) {
  const std::lock_guard lock(mutex_);
  return store_.all(platform, "game");
}

json Platform::game(const std::string& platform, const std::string& gameId) {
  const std::lock_guard lock(mutex_);
  return gameRecord(platform, gameId);
}

json Platform::gameConfig(const std::string& platform, const std::string& gameId) {
  const std::lock_guard lock(mutex_);
  // Called for its check: an unknown game throws here instead of receiving the empty config below.
  gameRecord(platform, gameId);
  // Every game is stored with its config; an empty one stands in should it be missing.
  return store_.get(platform, "game-config", gameId)
      .value_or(
          json{{"fields", json::array()}, {"servers", json::array()}, {"shots", json::array()}});
}

json Platform::putGame(const std::string& platform, const std::string& gameId, const json& body) {
  const std::lock_guard lock(mutex_);
  const auto current = store_.get(platform, "game", gameId);
  // The current record, or null for a new game, goes in as the base for the check. Nothing is
  // stored if the check throws.
  auto game = catalogue::checkedGame(platform, gameId, body, current ? *current : json());
  store_.put(platform, "game", gameId, game);
  if (!current) {
    // Counted after the new game is stored, so it includes itself: the eleventh game gets ordinal
    // 11, in line with the numbering in seedCatalogue. An existing game keeps the config it has.
    const auto ordinal = static_cast<int>(store_.all(platform, "game").size());
    store_.put(platform, "game-config", gameId, catalogue::defaultConfig(platform, game, ordinal));
  }
  return game;
}

void Platform::deleteGame(const std::string& platform, const std::string& gameId) {
  const std::lock_guard lock(mutex_);
  // Throws for an unknown id before anything is erased. The game and its config are then removed
  // together.
  gameRecord(platform, gameId);
  store_.erase(platform, "game", gameId);
  store_.erase(platform, "game-config", gameId);
}

json Platform::putGameConfig(const std::string& platform, const std::string& gameId,
                             const json& body) {
  const std::lock_guard lock(mutex_);
  gameRecord(platform, gameId);
  auto config = catalogue::checkedConfig(body);
  store_.put(platform, "game-config", gameId, config);
  return config;
}

// ---- authorizations ----

json Platform::newAuth(const std::string& platform, int64_t sellerId, const std::string& kind,
                       const std::string& gameCode, int64_t productId) {
  // The plan's result, wait and lifetime are copied into the record, so a code already issued
  // keeps its behaviour when the plan changes.
  const auto plan = faults_.qr(platform);
  const int64_t now = clock_.nowMs();
  const int64_t number = store_.next(platform + ":auth");
  // Pads the running number to eight digits: 12 becomes PA00000012 on pangxie and QA00000012 on
  // panzhi.
  char id[32];
  std::snprintf(id, sizeof id, "%s%08lld", platform == "pangxie" ? "PA" : "QA",
                static_cast<long long>(number));
  json auth = {{"id", id},
               {"token", randomToken()},
               {"kind", kind},
               {"sellerId", sellerId},
               {"gameCode", gameCode},
               {"productId", productId},
               {"status", kAuthWaiting},
               {"result", plan.result},
               {"resultAfterSeconds", plan.resultAfterSeconds},
               {"scannedAt", nullptr},
               {"resultAt", nullptr},
               {"used", false},
               {"createdAt", now},
               {"expiresAt", now + plan.lifetimeSeconds * 1000}};
  // Skips the scan: the record starts as if scanned at creation. With now at 1,000,000 ms and a
  // wait of 2 seconds, the result is due at 1,002,000.
  if (plan.autoScan) {
    auth["status"] = kAuthScanning;
    auth["scannedAt"] = now;
    auth["resultAt"] = now + plan.resultAfterSeconds * 1000;
  }
  store_.put(platform, "auth", id, auth);
  // Scan links carry the token and not the id, so this second record leads from one to the other.
  // authByToken and scan depend on it.
  store_.put(platform, "auth-token", auth.at("token").get<std::string>(), {{"id", id}});
  return auth;
}

// Gives a scanned authorization its planned result once that is due, and passes it on to the
// product if the kind is authorize. With a product given, that object is changed and saving it is
// left to the caller; with null, the stored product is loaded, changed and saved here.
void Platform::settleAuth(const std::string& platform, json& auth, json* product) {
  const int64_t now = clock_.nowMs();
  // Before a scan and after settling the status is not 授权中, so the call does nothing and a result
  // is applied just once. The status test also comes first because resultAt is null until the
  // scan.
  if (auth.at("status") != kAuthScanning || auth.at("resultAt").get<int64_t>() > now) {
    return;
  }
  auth["status"] = auth.at("result");
  store_.put(platform, "auth", auth.at("id").get<std::string>(), auth);
  if (auth.at("kind") != "authorize") {
    return;
  }
  if (product != nullptr) {
    finishAuthorize(platform, auth, *product);
    return;
  }
  auto stored =
      store_.get(platform, "product", std::to_string(auth.at("productId").get<int64_t>()));
  if (stored) {
    finishAuthorize(platform, auth, *stored);
    saveProduct(platform, *stored);
  }
}

void Platform::finishAuthorize(const std::string& platform, const json& auth, json& product) {
  // A product remembers its latest authorization. If the seller has started a new one, or the
  // product has left the unpublished state, the late result of an older code is ignored.
  if (product.at("state") != state::kUnpublished || product.at("authId") != auth.at("id")) {
    return;
  }
  const auto status = auth.at("status").get<std::string>();
  if (status == kAuthOk) {
    // Processing counts from when the result was due and not from this read, so a late read does
    // not delay the review.
    startProcessing(platform, product, auth.at("resultAt").get<int64_t>());
  } else if (status == kAuthManual) {
    product["publishStep"] = kStepManual;
  }
  // 授权失败 leaves the step at 授权上号: the seller authorizes again.
}

// Starts one round of platform processing. It takes the next scripted step from Faults and freezes
// the review plan in the product, to be applied by settleProduct at reviewDueAt. Calling it twice
// for one round would use up two script entries.
void Platform::startProcessing(const std::string& platform, json& product, int64_t from) {
  const auto plan = faults_.review(platform);
  product["publishStep"] = kStepProcessing;
  product["stepOutcome"] = faults_.nextPublishStep(platform);
  product["review"] = {
      {"mode", plan.mode}, {"afterSeconds", plan.afterSeconds}, {"reason", plan.reason}};
  // With from at 1,000,000 ms and a wait of 30 seconds, the outcome is due at 1,030,000.
  product["reviewDueAt"] = from + plan.afterSeconds * 1000;
  product["rejectReason"] = nullptr;
}

// Applies what has fallen due since the last read and stores the product if something changed. The
// authorization comes first, since its result can start processing whose own due time has also
// passed; after a large clock jump both then take effect in one call.
void Platform::settleProduct(const std::string& platform, json& product) {
  const int64_t now = clock_.nowMs();
  bool changed = false;
  if (platform == "panzhi" && product.at("state") == state::kUnpublished &&
      product.at("publishStep") == kStepAuthorize && product.at("authId").is_string()) {
    auto auth = store_.get(platform, "auth", product.at("authId").get<std::string>());
    if (auth) {
      // settleAuth does not report whether it touched the product, so the text before and after is
      // compared to decide on saving.
      const auto before = product.dump();
      settleAuth(platform, *auth, &product);
      changed = before != product.dump();
    }
  }
  // Read after the authorization step, because startProcessing may just have set a new review and
  // due time.
  const auto& review = product.at("review");
  // A null due time means that no review is pending, which is how addProduct and the control
  // actions leave a product.
  const bool due =
      product.at("reviewDueAt").is_number() && product.at("reviewDueAt").get<int64_t>() <= now;
  if (platform == "pangxie" && product.at("state") == state::kReviewing && due &&
      review.at("mode") != "never") {
    if (review.at("mode") == "pass") {
      product["state"] = state::kOnSale;
      // Uses the due time instead of the current one. A review due at 12:00 and first read at
      // 13:00 shows 12:00 as the listing time.
      product["listedAt"] = product.at("reviewDueAt");
    } else {
      product["state"] = state::kRejected;
      product["rejectReason"] = review.at("reason");
    }
    product["updatedAt"] = product.at("reviewDueAt");
    changed = true;
  }
  if (platform == "panzhi" && product.at("state") == state::kUnpublished &&
      product.at("publishStep") == kStepProcessing && due) {
    // A scripted step wins over the review plan, so it takes effect even when the mode is never.
    // With ok the mode decides, and never matches neither branch, leaving the product in 平台处理中.
    const auto outcome = product.value("stepOutcome", std::string("ok"));
    if (outcome != "ok") {
      product["publishStep"] = outcome;
      changed = true;
    } else if (review.at("mode") == "pass") {
      product["state"] = state::kOnSale;
      product["publishStep"] = nullptr;
      product["listedAt"] = product.at("reviewDueAt");
      changed = true;
    } else if (review.at("mode") == "reject") {
      product["publishStep"] = kStepRepublish;
      product["rejectReason"] = review.at("reason");
      changed = true;
    }
    if (changed) {
      product["updatedAt"] = product.at("reviewDueAt");
    }
  }
  if (changed) {
    store_.put(platform, "product", std::to_string(product.at("id").get<int64_t>()), product);
  }
}

json Platform::startPublishAuth(const std::string& platform, int64_t sellerId,
                                const std::string& gameCode) {
  const std::lock_guard lock(mutex_);
  if (gameCode.empty()) {
    throw bad("请选择游戏");
  }
  gameRecord(platform, gameCode);
  // The product does not exist yet, so the id is 0. settleAuth returns early for the kind publish
  // and does not look it up.
  return newAuth(platform, sellerId, "publish", gameCode, 0);
}

json Platform::startProductAuth(const std::string& platform, int64_t sellerId,
                                const std::string& productRef) {
  const std::lock_guard lock(mutex_);
  auto product = loadProduct(platform, productRef, sellerId);
  // The step is null for products without a pending step; those become an empty string, which the
  // test below refuses.
  const auto step = product.value("publishStep", json()).is_string()
                        ? product.at("publishStep").get<std::string>()
                        : std::string();
  // Besides the first authorization, 重新发布 is allowed, so a rejected product starts over with a new
  // code.
  if (product.at("state") != state::kUnpublished ||
      (step != kStepAuthorize && step != kStepRepublish)) {
    throw PlatformError(Refusal::WrongState, "商品当前不需要授权上号");
  }
  auto auth = newAuth(platform, sellerId, "authorize", product.at("gameCode").get<std::string>(),
                      product.at("id").get<int64_t>());
  // Linking the new id cuts off the previous authorization, whose result finishAuthorize then
  // ignores. The product is saved before settling, so with auto scan and no wait it can move on at
  // once.
  product["authId"] = auth.at("id");
  product["publishStep"] = kStepAuthorize;
  product["rejectReason"] = nullptr;
  saveProduct(platform, product);
  settleProduct(platform, product);
  return auth;
}

json Platform::auth(const std::string& platform, const std::string& authId, int64_t sellerId) {
  const std::lock_guard lock(mutex_);
  auto auth = store_.get(platform, "auth", authId);
  // A sellerId of 0 skips the ownership test. Another seller's authorization is reported as
  // missing, not as forbidden.
  if (!auth || (sellerId != 0 && auth->at("sellerId") != sellerId)) {
    throw PlatformError(Refusal::AuthNotFound, "授权记录不存在");
  }
  settleAuth(platform, *auth, nullptr);
  return *auth;
}

json Platform::productAuth(const std::string& platform, const std::string& productRef,
                           int64_t sellerId) {
  const std::lock_guard lock(mutex_);
  const auto product = loadProduct(platform, productRef, sellerId);
  if (!product.at("authId").is_string()) {
    throw PlatformError(Refusal::AuthNotFound, "该商品还没有发起授权");
  }
  // Read after loadProduct, which may have settled and stored this authorization, so the answer
  // holds the new status.
  auto auth = store_.get(platform, "auth", product.at("authId").get<std::string>());
  if (!auth) {
    throw PlatformError(Refusal::AuthNotFound, "授权记录不存在");
  }
  return *auth;
}

// Looks up a code without scanning it: a waiting authorization stays waiting, unlike in scan. A
// result that is due is still applied.
json Platform::authByToken(const std::string& platform, const std::string& token) {
  const std::lock_guard lock(mutex_);
  const auto index = store_.get(platform, "auth-token", token);
  auto auth =
      index ? store_.get(platform, "auth", index->at("id").get<std::string>()) : std::nullopt;
  if (!auth) {
    throw PlatformError(Refusal::AuthNotFound, "二维码无效");
  }
  settleAuth(platform, *auth, nullptr);
  return *auth;
}

json Platform::scan(const std::string& platform, const std::string& token) {
  const std::lock_guard lock(mutex_);
  const auto index = store_.get(platform, "auth-token", token);
  auto auth =
      index ? store_.get(platform, "auth", index->at("id").get<std::string>()) : std::nullopt;
  if (!auth) {
    throw PlatformError(Refusal::AuthNotFound, "二维码无效");
  }
  const int64_t now = clock_.nowMs();
  // Expiry matters just while the code waits. Scanning again later returns the current status and
  // does not restart the wait for the result.
  if (auth->at("status") == kAuthWaiting) {
    if (auth->at("expiresAt").get<int64_t>() <= now) {
      throw PlatformError(Refusal::AuthExpired, "二维码已过期，请在电脑上重新获取");
    }
    (*auth)["status"] = kAuthScanning;
    (*auth)["scannedAt"] = now;
    (*auth)["resultAt"] = now + auth->at("resultAfterSeconds").get<int64_t>() * 1000;
    store_.put(platform, "auth", auth->at("id").get<std::string>(), *auth);
  }
  // With a wait of 0 the result is due at this moment, so the scan itself returns the final
  // status.
  settleAuth(platform, *auth, nullptr);
  return *auth;
}

// ---- products ----

json Platform::loadProduct(const std::string& platform, const std::string& ref, int64_t sellerId) {
  std::optional<json> product;
  // A reference of digits is tried as an id first; if that finds nothing, or the text has other
  // characters, it is looked up as a product code.
  if (isDigits(ref)) {
    product = store_.get(platform, "product", ref);
  }
  if (!product) {
    const auto index = store_.get(platform, "product-code", ref);
    if (index) {
      product = store_.get(platform, "product", std::to_string(index->at("id").get<int64_t>()));
    }
  }
  // A product of another seller gives the same answer as a missing one. A sellerId of 0 means no
  // ownership test, as used by buy and the control actions.
  if (!product || (sellerId != 0 && product->at("sellerId") != sellerId)) {
    throw PlatformError(Refusal::NotFound, "商品不存在");
  }
  // Settling on each load means that callers see and test the state as of now, not as of the last
  // write.
  settleProduct(platform, *product);
  return *product;
}

// Stamps updatedAt with the current time. settleProduct stores directly instead, because its
// changes carry the due time.
void Platform::saveProduct(const std::string& platform, json& product) {
  product["updatedAt"] = clock_.nowMs();
  store_.put(platform, "product", std::to_string(product.at("id").get<int64_t>()), product);
}

json Platform::addProduct(const std::string& platform, int64_t sellerId, json fields,
                          const std::string& state) {
  const int64_t number = store_.next(platform + ":product");
  const int64_t now = clock_.nowMs();
  json product = std::move(fields);
  char code[32];
  if (platform == "pangxie") {
    // For number 7 the id is 10000007 and the code PX10000007, so on pangxie both hold the same
    // digits. On panzhi the id is 7 and the code holds the Beijing date followed by 000007.
    product["id"] = 10000000 + number;
    std::snprintf(code, sizeof code, "PX%08lld", static_cast<long long>(number) + 10000000);
  } else {
    product["id"] = number;
    std::snprintf(code, sizeof code, "PZ%s%06lld", beijingDate(now).c_str(),
                  static_cast<long long>(number));
  }
  product["code"] = code;
  product["sellerId"] = sellerId;
  product["state"] = state;
  // These assignments follow the move of fields, so they override equal keys from the caller.
  // Step, authorization and review must therefore be set after this call, as publish and
  // createUnpublished do.
  product["publishStep"] = nullptr;
  product["review"] = {{"mode", "never"}, {"afterSeconds", 0}, {"reason", ""}};
  product["reviewDueAt"] = nullptr;
  product["rejectReason"] = nullptr;
  product["authId"] = nullptr;
  product["createdAt"] = now;
  product["updatedAt"] = now;
  product["listedAt"] = state == state::kOnSale ? json(now) : json();
  store_.put(platform, "product", std::to_string(product.at("id").get<int64_t>()), product);
  // Lets loadProduct find the product by its code. It must be written with the product, or the
  // code would lead nowhere.
  store_.put(platform, "product-code", code, {{"id", product.at("id")}});
  return product;
}

json Platform::publish(const std::string& platform, int64_t sellerId, const json& fields,
                       const std::string& authId) {
  const std::lock_guard lock(mutex_);
  if (authId.empty()) {
    throw bad("请先完成扫码授权（缺少 authId）");
  }
  auto auth = store_.get(platform, "auth", authId);
  if (!auth || auth->at("sellerId") != sellerId || auth->at("kind") != "publish") {
    throw PlatformError(Refusal::AuthNotFound, "授权记录不存在");
  }
  // Brings the status up to date first; without this a result already due would still be refused
  // as not ready.
  settleAuth(platform, *auth, nullptr);
  if (auth->at("status") != kAuthOk) {
    throw PlatformError(Refusal::AuthNotReady,
                        "扫码授权未完成（当前：" + auth->at("status").get<std::string>() + "）");
  }
  if (auth->at("used").get<bool>()) {
    throw PlatformError(Refusal::AuthUsed, "该授权已用于发布其他商品，请重新扫码");
  }
  const auto gameCode = auth->at("gameCode").get<std::string>();
  // The game comes from the authorization. The request may leave it out but may not name a
  // different one.
  if (fields.contains("gameCode") && fields.at("gameCode") != gameCode) {
    throw bad("游戏与授权时选择的游戏不一致");
  }
  const auto game = gameRecord(platform, gameCode);
  // Validation runs before anything is stored, so a refused publish leaves the authorization
  // unused and the seller can try again with the same code.
  auto product = validateFields(fields, game, false);
  product["gameCode"] = gameCode;
  product = addProduct(platform, sellerId, product, state::kReviewing);
  const auto plan = faults_.review(platform);
  product["authId"] = authId;
  product["review"] = {
      {"mode", plan.mode}, {"afterSeconds", plan.afterSeconds}, {"reason", plan.reason}};
  product["reviewDueAt"] = product.at("createdAt").get<int64_t>() + plan.afterSeconds * 1000;
  store_.put(platform, "product", std::to_string(product.at("id").get<int64_t>()), product);
  (*auth)["used"] = true;
  // Marks the authorization as spent once the product is stored, so a second publish with it ends
  // in AuthUsed.
  store_.put(platform, "auth", authId, *auth);
  // With a review delay of 0 the product is already reviewed in the answer.
  settleProduct(platform, product);
  return product;
}

json Platform::createUnpublished(const std::string& platform, int64_t sellerId,
                                 const json& fields) {
  const std::lock_guard lock(mutex_);
  const auto gameCode = fields.value("gameCode", json()).is_string()
                            ? fields.at("gameCode").get<std::string>()
                            : std::string();
  if (gameCode.empty()) {
    throw bad("请选择游戏");
  }
  const auto game = gameRecord(platform, gameCode);
  auto product = validateFields(fields, game, false);
  product["gameCode"] = gameCode;
  product = addProduct(platform, sellerId, product, state::kUnpublished);
  // Set after addProduct, which clears the step, and stored again because that call saved the
  // product without it.
  product["publishStep"] = kStepAuthorize;
  store_.put(platform, "product", std::to_string(product.at("id").get<int64_t>()), product);
  return product;
}

json Platform::product(const std::string& platform, const std::string& ref, int64_t sellerId) {
  const std::lock_guard lock(mutex_);
  return loadProduct(platform, ref, sellerId);
}

json Platform::delist(const std::string& platform, const std::string& ref, int64_t sellerId) {
  const std::lock_guard lock(mutex_);
  auto product = loadProduct(platform, ref, sellerId);
  if (product.at("state") != state::kOnSale) {
    throw wrongState(product, "下架");
  }
  product["state"] = state::kOffShelf;
  saveProduct(platform, product);
  return product;
}

json Platform::relist(const std::string& platform, const std::string& ref, int64_t sellerId) {
  const std::lock_guard lock(mutex_);
  auto product = loadProduct(platform, ref, sellerId);
  if (product.at("state") != state::kOffShelf) {
    throw wrongState(product, "上架");
  }
  product["state"] = state::kOnSale;
  // Going back on sale needs no new review here, but it does renew the listing time.
  product["listedAt"] = clock_.nowMs();
  saveProduct(platform, product);
  return product;
}

json Platform::update(const std::string& platform, const std::string& ref, int64_t sellerId,
                      const json& fields) {
  const std::lock_guard lock(mutex_);
  auto product = loadProduct(platform, ref, sellerId);
  const auto current = product.at("state").get<std::string>();
  // Products that are trading, sold or deleted are refused, as they are not in this list.
  static const std::vector<std::string> editable = {
      state::kOnSale, state::kOffShelf, state::kReviewing, state::kRejected, state::kUnpublished};
  if (std::find(editable.begin(), editable.end(), current) == editable.end()) {
    throw wrongState(product, "编辑");
  }
  const auto game = gameRecord(platform, product.at("gameCode").get<std::string>());
  const auto changes = validateFields(fields, game, true);
  if (changes.empty()) {
    throw bad("没有需要修改的内容");
  }
  // Replaces whole top-level fields and keeps those not named in the request. Code, owner and
  // state cannot be among the changes, since validateFields does not return them.
  product.update(changes);
  if (current == state::kRejected) {
    // A rejected product goes back to review once it is edited.
    const auto plan = faults_.review(platform);
    product["state"] = state::kReviewing;
    product["rejectReason"] = nullptr;
    product["review"] = {
        {"mode", plan.mode}, {"afterSeconds", plan.afterSeconds}, {"reason", plan.reason}};
    product["reviewDueAt"] = clock_.nowMs() + plan.afterSeconds * 1000;
  }
  saveProduct(platform, product);
  // Runs after saving, so a review without delay finishes within this call and its updatedAt, the
  // due time, is the one kept.
  settleProduct(platform, product);
  return product;
}

json Platform::resubmit(const std::string& platform, const std::string& ref, int64_t sellerId,
                        const std::string& gameAccount, const std::string& gamePassword) {
  const std::lock_guard lock(mutex_);
  auto product = loadProduct(platform, ref, sellerId);
  if (product.at("state") != state::kUnpublished || product.at("publishStep") != kStepResubmit) {
    throw PlatformError(Refusal::WrongState, "商品当前不需要重新提交账号密码");
  }
  if (gameAccount.empty() || gamePassword.empty()) {
    throw bad("请填写游戏账号和游戏密码");
  }
  product["gameAccount"] = gameAccount;
  product["gamePassword"] = gamePassword;
  // A resubmission is a new processing round: it takes the next script entry, so a script with
  // 重新提交账号密码 twice asks the seller twice.
  startProcessing(platform, product, clock_.nowMs());
  saveProduct(platform, product);
  settleProduct(platform, product);
  return product;
}

Platform::Page Platform::list(const std::string& platform, int64_t sellerId,
                              const std::vector<std::string>& states, int64_t page,
                              int64_t pageSize) {
  const std::lock_guard lock(mutex_);
  std::vector<json> matching;
  for (auto& product : store_.all(platform, "product")) {
    if (sellerId != 0 && product.at("sellerId") != sellerId) {
      continue;
    }
    // Must precede the state filter. A product whose review has just ended would otherwise be
    // filtered by its old state.
    settleProduct(platform, product);
    const auto current = product.at("state").get<std::string>();
    // An empty filter means everything but deleted products; those appear just when their state is
    // asked for.
    const bool wanted = states.empty()
                            ? current != state::kDeleted
                            : std::find(states.begin(), states.end(), current) != states.end();
    if (wanted) {
      matching.push_back(std::move(product));
    }
  }
  // Turns the store's order around before paging, so page 1 starts from its end.
  std::reverse(matching.begin(), matching.end());
  Page result;
  result.total = static_cast<int64_t>(matching.size());
  // Pages count from 1, and both ends are capped at the total. With 45 matches and size 20, page 3
  // covers 40 to 45 and page 4 is empty, while total stays 45.
  const auto begin = std::min<int64_t>((page - 1) * pageSize, result.total);
  const auto end = std::min<int64_t>(begin + pageSize, result.total);
  result.items.assign(matching.begin() + begin, matching.begin() + end);
  return result;
}

std::vector<json> Platform::onSale(const std::string& platform) {
  // Takes no lock itself, because list does. At most 200 products are returned.
  return list(platform, 0, {state::kOnSale}, 1, 200).items;
}

json Platform::buy(const std::string& platform, const std::string& ref, const std::string& buyer) {
  const std::lock_guard lock(mutex_);
  auto product = loadProduct(platform, ref, 0);
  if (product.at("state") != state::kOnSale) {
    throw wrongState(product, "购买");
  }
  product["state"] = state::kTrading;
  // The product leaves sale under the same lock that checked it, so two buyers cannot both get it.
  saveProduct(platform, product);
  const int64_t number = store_.next(platform + ":order");
  char orderNo[40];
  std::snprintf(orderNo, sizeof orderNo, "%s%s%06lld", platform == "pangxie" ? "PXO" : "PZO",
                beijingDate(clock_.nowMs()).c_str(), static_cast<long long>(number));
  // Copies price and code as they are at the purchase, so later edits to the product do not change
  // the order.
  json order = {{"id", number},
                {"orderNo", orderNo},
                {"productId", product.at("id")},
                {"productCode", product.at("code")},
                {"priceCents", product.at("priceCents")},
                {"buyer", buyer.empty() ? std::string("演示买家") : buyer},
                {"state", state::kTrading},
                {"createdAt", clock_.nowMs()}};
  store_.put(platform, "order", std::to_string(number), order);
  return {{"order", order}, {"product", product}};
}

std::vector<json> Platform::orders(const std::string& platform) {
  const std::lock_guard lock(mutex_);
  return store_.all(platform, "order");
}

std::vector<json> Platform::authorizations(const std::string& platform) {
  const std::lock_guard lock(mutex_);
  std::vector<json> found;
  // Reads the stored status without settling, so a scanned code can still show as 授权中 here until
  // another call reads it.
  for (const auto& auth : store_.all(platform, "auth")) {
    const auto token = auth.value("token", std::string());
    found.push_back({{"id", auth.value("id", json())},
                     {"token", token},
                     {"kind", auth.value("kind", std::string())},
                     {"status", auth.value("status", std::string())},
                     {"scanPath", "/" + platform + "/scan/" + token}});
  }
  return found;
}

// ---- control ----

void Platform::reset() {
  const std::lock_guard lock(mutex_);
  store_.clear();
  // The clock goes back to real time along with the data, and the catalogue is seeded again so
  // that games exist for new products.
  clock_.setOffsetSeconds(0);
  seedCatalogue();
}

json Platform::addSeller(const std::string& platform, const json& entry) {
  const auto account = entry.value("account", json()).is_string()
                           ? entry.at("account").get<std::string>()
                           : std::string();
  const auto password = entry.value("password", json()).is_string()
                            ? entry.at("password").get<std::string>()
                            : std::string();
  if (account.empty() || password.empty()) {
    throw ControlError(400, "bad_input", "卖家必须有 account 和 password");
  }
  // Logins search by account, so a second seller with the same name on one platform could not be
  // told apart. The other platform may reuse it.
  if (!sellerByAccount(platform, account).is_null()) {
    throw ControlError(409, "conflict", "卖家账号已存在：" + account);
  }
  const int64_t number = store_.next(platform + ":seller");
  json seller = {{"id", number},
                 {"account", account},
                 {"password", password},
                 {"externalUserId",
                  entry.value("externalUserId", platform == "pangxie"
                                                    ? std::to_string(100000 + number)
                                                    : "PZU" + std::to_string(700000 + number))},
                 {"nickname", entry.value("nickname", account)},
                 {"refusedLogin", entry.value("refusedLogin", false)},
                 {"personal", entry.value("personal", false)},
                 {"sessionSeconds", entry.value("sessionSeconds", kDefaultSessionSeconds)}};
  // Stored under the number as text, the form in which sessions and products refer back to the
  // seller.
  store_.put(platform, "seller", std::to_string(number), seller);
  return seller;
}

json Platform::seed(const json& body) {
  const std::lock_guard lock(mutex_);
  if (!body.is_object()) {
    throw ControlError(400, "bad_input", "请求体必须是 JSON 对象");
  }
  const auto platformOf = [](const json& entry) {
    auto platform = entry.value("platform", std::string());
    if (platform != "pangxie" && platform != "panzhi") {
      throw ControlError(400, "bad_input", "platform 只能是 pangxie 或 panzhi");
    }
    return platform;
  };
  json answer = {{"sellers", json::array()}, {"products", json::array()}};
  // Sellers are added before products, so a product can name a seller from the same body.
  for (const auto& entry : body.value("sellers", json::array())) {
    const auto platform = platformOf(entry);
    const auto seller = addSeller(platform, entry);
    answer["sellers"].push_back({{"platform", platform},
                                 {"id", seller.at("id")},
                                 {"account", seller.at("account")},
                                 {"externalUserId", seller.at("externalUserId")}});
  }
  for (const auto& entry : body.value("products", json::array())) {
    const auto platform = platformOf(entry);
    const auto seller = sellerByAccount(platform, entry.value("seller", std::string()));
    if (seller.is_null()) {
      throw ControlError(400, "bad_input", "商品的 seller 必须是已有卖家的账号");
    }
    const auto game = store_.get(platform, "game", entry.value("gameCode", std::string()));
    if (!game) {
      throw ControlError(400, "bad_input", "商品的 gameCode 不在游戏目录中");
    }
    json fields = entry;
    // A price key wins over priceCents and is likewise in cents: 45800 is 458 yuan.
    if (entry.contains("price")) {
      fields["priceCents"] = entry.at("price");
    }
    json product;
    try {
      product = validateFields(fields, *game, false);
    } catch (const PlatformError& error) {
      // validateFields reports to sellers with PlatformError; here the same message is passed on
      // as a bad control request.
      throw ControlError(400, "bad_input", error.what());
    }
    product["gameCode"] = game->at("gameCode");
    checkStateAndStep(entry);
    // Seeded products start on sale unless a state is given. addProduct gives them the review mode
    // never and no due time, so a seeded state stays until something acts on it.
    const auto initial = entry.value("state", std::string(state::kOnSale));
    product = addProduct(platform, seller.at("id").get<int64_t>(), product, initial);
    if (entry.contains("publishStep")) {
      product["publishStep"] = entry.at("publishStep");
      store_.put(platform, "product", std::to_string(product.at("id").get<int64_t>()), product);
    }
    answer["products"].push_back(
        {{"platform", platform}, {"id", product.at("id")}, {"code", product.at("code")}});
  }
  return answer;
}

void Platform::seedDemo(const json& demoSellers) {
  {
    // The inner block releases the lock before seed is called below, since seed takes it again.
    const std::lock_guard lock(mutex_);
    // One existing seller is enough to skip the demo data, so a restart with saved data adds
    // nothing twice.
    if (store_.count("seller") > 0) {
      return;
    }
  }
  json body = {{"sellers", json::array()}, {"products", json::array()}};
  for (const std::string platform : {"pangxie", "panzhi"}) {
    const auto& entry = demoSellers.at(platform);
    body["sellers"].push_back({{"platform", platform},
                               {"account", entry.at("account")},
                               {"password", entry.at("password")},
                               {"nickname", entry.value("nickname", entry.at("account"))}});
    // The catalogue seller (a merchant) has no products: it is for the catalogue calls.
    const auto catalogueSeller =
        demoSellers.value("catalogue", json::object()).value(platform, json());
    if (catalogueSeller.is_object()) {
      body["sellers"].push_back(
          {{"platform", platform},
           {"account", catalogueSeller.at("account")},
           {"password", catalogueSeller.at("password")},
           {"nickname", catalogueSeller.value("nickname", catalogueSeller.at("account"))}});
    }
    const auto& account = entry.at("account");
    const bool pangxie = platform == "pangxie";
    body["products"].push_back(
        {{"platform", platform},
         {"seller", account},
         {"gameCode", pangxie ? "wzry" : "1001"},
         {"title", "王者荣耀 安卓QQ 星耀 88英雄 120皮肤"},
         {"description", "演示商品：可改实名，无二次实名。"},
         {"attributes",
          {{"server", "安卓QQ"}, {"rank", "星耀"}, {"heroCount", 88}, {"skinCount", 120}}},
         {"price", 45800},
         {"sellerPhone", "13800000001"},
         {"gameAccount", platform == "pangxie" ? "qq-2208001" : "qq-3308001"},
         {"gamePassword", "demo-password-1"}});
    body["products"].push_back(
        {{"platform", platform},
         {"seller", account},
         {"gameCode", pangxie ? "hpjy" : "1002"},
         {"title", "和平精英 苹果微信 68级 玛莎拉蒂"},
         {"attributes", {{"server", "苹果微信"}, {"level", 68}, {"outfits", {"玛莎拉蒂"}}}},
         {"price", 23900},
         {"sellerPhone", "13800000002"},
         {"gameAccount", platform == "pangxie" ? "wx-5501" : "wx-6601"},
         {"gamePassword", "demo-password-2"},
         {"state", state::kOffShelf}});
  }
  seed(body);
}

json Platform::review(const std::string& platform, const std::string& ref, bool pass,
                      const std::string& reason) {
  const std::lock_guard lock(mutex_);
  auto product = loadProduct(platform, ref, 0);
  const auto current = product.at("state").get<std::string>();
  const auto step = product.at("publishStep").is_string()
                        ? product.at("publishStep").get<std::string>()
                        : std::string();
  // What counts as under review differs by platform. On pangxie a rejected product can still be
  // decided again; on panzhi the step must be 平台处理中 or 人工处理.
  const bool reviewable =
      platform == "pangxie"
          ? (current == state::kReviewing || current == state::kRejected)
          : (current == state::kUnpublished && (step == kStepProcessing || step == kStepManual));
  if (!reviewable) {
    throw ControlError(409, "wrong_state", "商品当前状态为" + current + "，不在审核中");
  }
  // Without a reason the one in the current review plan is used, not the one frozen in the
  // product.
  const auto why = reason.empty() ? faults_.review(platform).reason : reason;
  if (pass) {
    product["state"] = state::kOnSale;
    product["publishStep"] = nullptr;
    product["rejectReason"] = nullptr;
    product["listedAt"] = clock_.nowMs();
  } else if (platform == "pangxie") {
    product["state"] = state::kRejected;
    product["rejectReason"] = why;
  } else {
    product["publishStep"] = kStepRepublish;
    product["rejectReason"] = why;
  }
  // Cancels the pending automatic result, so that it cannot override this decision on a later
  // read.
  product["reviewDueAt"] = nullptr;
  saveProduct(platform, product);
  return product;
}

json Platform::controlEdit(const std::string& platform, const std::string& ref, const json& body) {
  const std::lock_guard lock(mutex_);
  auto product = loadProduct(platform, ref, 0);
  const auto game = gameRecord(platform, product.at("gameCode").get<std::string>());
  json fields = body;
  if (body.contains("price")) {
    fields["priceCents"] = body.at("price");
  }
  try {
    // Partial mode checks just the fields that are present. State and step are not among its
    // results and are applied separately below.
    product.update(validateFields(fields, game, true));
  } catch (const PlatformError& error) {
    throw ControlError(400, "bad_input", error.what());
  }
  checkStateAndStep(body);
  if (body.contains("state")) {
    product["state"] = body.at("state");
    // Leaving review drops the due time, so the old review cannot take effect if the product is
    // later put back under review.
    if (product.at("state") != state::kReviewing) {
      product["reviewDueAt"] = nullptr;
    }
  }
  if (body.contains("publishStep")) {
    product["publishStep"] = body.at("publishStep");
  }
  saveProduct(platform, product);
  return product;
}

json Platform::controlRelist(const std::string& platform, const std::string& ref) {
  const std::lock_guard lock(mutex_);
  auto product = loadProduct(platform, ref, 0);
  // Puts the product on sale from whatever state it is in, unlike relist, and clears the step and
  // due time so that no earlier process continues.
  product["state"] = state::kOnSale;
  product["publishStep"] = nullptr;
  product["reviewDueAt"] = nullptr;
  product["listedAt"] = clock_.nowMs();
  saveProduct(platform, product);
  return product;
}

json Platform::controlDelete(const std::string& platform, const std::string& ref) {
  const std::lock_guard lock(mutex_);
  auto product = loadProduct(platform, ref, 0);
  // The record stays in the store with a deleted state, so orders keep a valid reference and list
  // can still return it when asked.
  product["state"] = state::kDeleted;
  product["reviewDueAt"] = nullptr;
  saveProduct(platform, product);
  return product;
}

json Platform::updateSeller(const std::string& platform, const std::string& account,
                            const json& body) {
  const std::lock_guard lock(mutex_);
  auto seller = sellerByAccount(platform, account);
  if (seller.is_null()) {
    throw ControlError(404, "not_found", "卖家不存在：" + account);
  }
  for (const char* key : {"refusedLogin", "personal"}) {
    if (body.contains(key)) {
      // The changes go into a copy, and the store is written after the last check, so one bad
      // value leaves the whole seller unchanged.
      if (!body.at(key).is_boolean()) {
        throw ControlError(400, "bad_input", std::string(key) + " 必须是布尔值");
      }
      seller[key] = body.at(key);
    }
  }
  if (body.contains("sessionSeconds")) {
    if (!body.at("sessionSeconds").is_number_integer() ||
        body.at("sessionSeconds").get<int64_t>() <= 0) {
      throw ControlError(400, "bad_input", "sessionSeconds 必须是正整数");
    }
    seller["sessionSeconds"] = body.at("sessionSeconds");
  }
  for (const char* key : {"password", "nickname"}) {
    if (body.contains(key)) {
      if (!body.at(key).is_string() || body.at(key).get<std::string>().empty()) {
        throw ControlError(400, "bad_input", std::string(key) + " 必须是非空文本");
      }
      seller[key] = body.at(key);
    }
  }
  store_.put(platform, "seller", std::to_string(seller.at("id").get<int64_t>()), seller);
  return seller;
}

int64_t Platform::expireSessions(const std::string& platform, const std::string& account,
                                 const std::string& token) {
  const std::lock_guard lock(mutex_);
  // An account takes precedence when both are given and matches all its sessions; 0 then marks the
  // case where the token is compared.
  int64_t sellerId = 0;
  if (!account.empty()) {
    const auto seller = sellerByAccount(platform, account);
    if (seller.is_null()) {
      throw ControlError(404, "not_found", "卖家不存在：" + account);
    }
    sellerId = seller.at("id").get<int64_t>();
  } else if (token.empty()) {
    throw ControlError(400, "bad_input", "请给出 account 或 token");
  }
  const int64_t now = clock_.nowMs();
  int64_t expired = 0;
  for (auto& session : store_.all(platform, "session")) {
    const bool match =
        sellerId != 0 ? session.at("sellerId") == sellerId : session.at("token") == token;
    // Sessions already over are skipped, so the returned count covers just those that this call
    // ended.
    if (match && session.at("expiresAt").get<int64_t>() > now) {
      session["expiresAt"] = now;
      store_.put(platform, "session", session.at("token").get<std::string>(), session);
      ++expired;
    }
  }
  return expired;
}

int64_t Platform::advanceClock(int64_t seconds) {
  const std::lock_guard lock(mutex_);
  // Adds to the present shift instead of replacing it: 60 seconds followed by 3600 gives 3660.
  // Saving the sum lets the constructor restore it after a restart.
  const int64_t offset = clock_.offsetSeconds() + seconds;
  clock_.setOffsetSeconds(offset);
  store_.setValue("clock-offset-seconds", offset);
  return offset;
}

}  // namespace sandbox

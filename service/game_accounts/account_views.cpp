/*
 * Reads and replaces a user's saved list of inventory views, kept as one JSON text with a version
 * number. A save checks and rebuilds the list, writes the text in a transaction, and answers with
 * what was stored and its new version. The client can send that version with its next save, so
 * that a change made in another window is noticed. Both routes work on the tenant and user of the
 * request, never on ids from the body.
 */
#include "game_accounts/account_views.h"

#include <set>
#include <string>
#include <utility>

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "store/account_view_store.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;

constexpr std::size_t kMaxViews = 200;
constexpr std::size_t kMaxNameCharacters = 20;
constexpr std::size_t kMaxKeys = 100;
constexpr std::size_t kMaxKeyBytes = 100;
constexpr std::size_t kMaxValueBytes = 2000;

const std::set<std::string, std::less<>> kTabs = {"manage", "recovery"};

// The limit counts bytes, not characters, so a Chinese text in UTF-8 reaches it at about a third
// as many characters. Null, objects and arrays are refused too.
std::string shortText(const json& value, std::size_t maxBytes, std::string_view member) {
  if (!value.is_string() || value.get_ref<const std::string&>().size() > maxBytes) {
    http::throwMalformedMember(member);
  }
  return value.get<std::string>();
}

// Builds a new object from the five known members, so anything else the client sent is dropped and
// never stored.
json checkedView(const json& view) {
  if (!view.is_object()) http::throwMalformedMember("views");
  const http::JsonBody body(view);
  const auto id = body.text("id").value_or("");
  if (id.empty() || id.size() > 64) http::throwMalformedMember("id");
  const auto name = body.text("name").value_or("");
  if (name.empty()) throw http::ApiError::validation("请填写名称");
  // Counted in characters, unlike the id and the filter keys, because the message promises the
  // user 20 characters.
  if (characterCount(name) > kMaxNameCharacters) throw http::ApiError::validation("最多 20 个字");
  const auto tab = body.text("tab").value_or("");
  if (!kTabs.contains(tab)) http::throwMalformedMember("tab");

  // A view without filters or columns is stored with an empty object and an empty array, so
  // readers find both members present.
  json filters = json::object();
  if (const auto* given = body.member("filters")) {
    if (!given->is_object() || given->size() > kMaxKeys) http::throwMalformedMember("filters");
    for (const auto& [key, value] : given->items()) {
      if (key.empty() || key.size() > kMaxKeyBytes) http::throwMalformedMember("filters");
      // Numbers and switches are kept as the texts the filters are written in.
      if (value.is_number() || value.is_boolean()) {
        // The number 5 becomes "5" and true becomes "true".
        filters[key] = value.dump();
      } else {
        filters[key] = shortText(value, kMaxValueBytes, "filters");
      }
    }
  }
  json columns = json::array();
  if (const auto* given = body.member("columns")) {
    if (!given->is_array() || given->size() > kMaxKeys) http::throwMalformedMember("columns");
    for (const auto& column : *given) columns.push_back(shortText(column, kMaxKeyBytes, "columns"));
  }
  return {{"id", id}, {"name", name}, {"tab", tab}, {"filters", filters}, {"columns", columns}};
}

// The views arrive as JSON text and are parsed so that the reply holds an array, not a quoted
// string.
json answer(const std::string& views, std::int64_t version) {
  return {{"views", json::parse(views)}, {"version", version}};
}

http::Reply readViews(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auto connection = services.database.connect();
  const auto stored = store::accountViews(*connection, access.tenant->id, access.user.id);
  return http::Reply::json(answer(stored.views, stored.version));
}

// The whole list replaces the stored one. A window that sends the version it read is refused
// when the list was changed elsewhere since; without one the last write wins.
http::Reply saveViews(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  const auto body = request.json();
  const http::JsonBody fields(body);
  const auto* views = fields.member("views");
  if (views == nullptr) throw http::ApiError::validation("请提供常用筛选列表");
  // The list is checked before a connection is taken, so a malformed one is refused without
  // touching the database.
  const auto checked = checkedAccountViews(*views);
  const auto text = checked.dump();
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto version =
      store::saveAccountViews(*connection, access.tenant->id, access.user.id, text,
                              fields.integer("version"), formatUtc(services.clock()));
  // No version back means the sent one was out of date; the throw skips the commit below.
  if (!version) {
    throw http::ApiError(409, "VERSION_CONFLICT", "常用筛选已在其他窗口修改，已为你重新载入");
  }
  transaction.commit();
  return http::Reply::json(answer(text, *version));
}

}  // namespace

json checkedAccountViews(const json& views) {
  if (!views.is_array()) http::throwMalformedMember("views");
  if (views.size() > kMaxViews) throw http::ApiError::validation("常用筛选最多保存 200 个");
  json checked = json::array();
  std::set<std::string> ids;
  // Names are unique within a tab: "A" may exist once under manage and once under recovery, but
  // not twice under manage. Ids must be unique across the whole list.
  std::set<std::pair<std::string, std::string>> names;
  for (const auto& view : views) {
    auto entry = checkedView(view);
    if (!ids.insert(entry["id"].get<std::string>()).second) http::throwMalformedMember("id");
    if (!names.emplace(entry["tab"].get<std::string>(), entry["name"].get<std::string>()).second) {
      throw http::ApiError::validation("已有同名的常用筛选");
    }
    checked.push_back(std::move(entry));
  }
  return checked;
}

void registerAccountViewRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/navigation/account-views", withServices(services, readViews));
  router.put("/api/v1/navigation/account-views", withServices(services, saveViews));
}

}  // namespace lx::game_accounts

/*
 * Serves the dictionary items of one tenant over HTTP. Each handler first resolves the tenant and
 * checks the read or manage right, then opens a connection and works through a DictionaryStore
 * bound to that tenant. The writing handlers look the item up, change it and commit inside one
 * transaction, and a failed check throws before the commit is reached. Deletion only marks an
 * item, so lookups still return deleted ones and each handler decides what to do with them.
 */
#include "reference/dictionary_routes.h"

#include <algorithm>

#include "app/route_binding.h"
#include "auth/request_context.h"
#include "common/utc_time.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "http/list_query.h"
#include "reference/field_rules.h"
#include "store/dictionary_store.h"

namespace lx::reference {

namespace {

using store::DictionaryStore;

constexpr std::size_t kMaxIdLength = 64;

http::ApiError itemNotFound() { return http::ApiError::notFound("字典项不存在"); }

// Both checks throw when they fail, so a returned id means that the caller may read the list.
// writerTenant does the same for the manage right.
std::string readerTenant(http::Request& request) {
  const auto& access = auth::requireTenant(request);
  auth::requireList(request, "dictionary-items");
  return access.tenant->id;
}

std::string writerTenant(http::Request& request) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "dictionary-items.manage");
  return access.tenant->id;
}

// Letters, digits, `_`, `-` and `.`: the identifier travels in paths and is fixed once made.
bool validItemId(std::string_view id) {
  // The limit counts bytes, which equals characters here because only ASCII passes the test below.
  if (id.empty() || id.size() > kMaxIdLength) return false;
  // Plain ranges keep the result independent of the locale and are defined for negative char
  // values, which std::isalnum doesn't accept.
  return std::all_of(id.begin(), id.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.';
  });
}

bool knownType(std::string_view type) {
  const auto& types = dictionaryTypes();
  return std::any_of(types.begin(), types.end(),
                     [&](const DictionaryType& known) { return type == known.type; });
}

http::Reply listItems(http::Request& request, Services& services) {
  const auto tenantId = readerTenant(request);
  const bool includeDeleted = http::readFlag(request, "includeDeleted").value_or(false);
  // The store is built inside the callback because answerList supplies the connection. The items
  // and the count get the same parameters and the same flag, so the total describes the same
  // selection as the rows.
  return answerList(services, http::readList(request, DictionaryStore::list(), true),
                    [&](store::Connection& connection, const store::ListParams& params) {
                      DictionaryStore dictionary(connection, tenantId);
                      return std::pair(toJsonList(dictionary.items(params, includeDeleted)),
                                       dictionary.count(params, includeDeleted));
                    });
}

http::Reply getItem(http::Request& request, Services& services) {
  const auto tenantId = readerTenant(request);
  auto connection = services.database.connect();
  // A deleted item is answered like a live one here; only updateItem and deleteItem treat it as
  // missing.
  const auto item = DictionaryStore(*connection, tenantId).find(request.param("id"));
  if (!item) throw itemNotFound();
  return http::Reply::json(toJson(*item));
}

http::Reply createItem(http::Request& request, Services& services) {
  const auto tenantId = writerTenant(request);
  const http::JsonBody body(request.json());
  DictionaryItem item;
  item.tenantId = tenantId;
  item.id = body.text("id").value_or("");
  if (item.id.empty()) throw http::ApiError::validation("请填写标识");
  if (!validItemId(item.id)) {
    throw http::ApiError::validation("标识只能包含字母、数字、下划线、短横线和点，最多 64 个字符");
  }
  item.type = body.text("type").value_or("");
  if (!knownType(item.type)) throw http::ApiError::validation("字典类型无效");
  item.label = requiredText(body, "label", "名称", 80);
  item.enabled = body.flag("enabled").value_or(true);
  item.sortOrder = body.integer("sortOrder").value_or(0);
  auto connection = services.database.connect();
  // The duplicate check and the insert belong to the same transaction, and a conflict leaves the
  // function before anything is written.
  store::Transaction transaction(*connection);
  DictionaryStore dictionary(*connection, tenantId);
  // Deleted items keep their identifier, so that old links never point at a new item.
  if (dictionary.find(item.id)) throw http::ApiError::conflict("标识已存在");
  dictionary.insert(item, formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::json(toJson(item), 201);
}

http::Reply updateItem(http::Request& request, Services& services) {
  const auto tenantId = writerTenant(request);
  const http::JsonBody body(request.json());
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  DictionaryStore dictionary(*connection, tenantId);
  auto item = dictionary.find(request.param("id"));
  // Deleted items can't be edited, and since `deletedAt` isn't read from the body, an update can't
  // bring one back either.
  if (!item || item->deletedAt) throw itemNotFound();
  // A client may send the whole record back: an id equal to the stored one passes, and only a
  // different one is refused. The type below follows the same rule.
  if (const auto id = body.text("id"); id && *id != item->id) {
    throw http::ApiError::validation("标识创建后不可修改");
  }
  if (const auto type = body.text("type"); type && *type != item->type) {
    throw http::ApiError::validation("字典类型不可修改");
  }
  // has() separates a label that was left out, which keeps the stored one, from an empty label,
  // which requiredText refuses.
  if (body.has("label")) item->label = requiredText(body, "label", "名称", 80);
  item->enabled = body.flag("enabled").value_or(item->enabled);
  item->sortOrder = body.integer("sortOrder").value_or(item->sortOrder);
  dictionary.update(*item, formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::json(toJson(*item));
}

http::Reply deleteItem(http::Request& request, Services& services) {
  const auto tenantId = writerTenant(request);
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  DictionaryStore dictionary(*connection, tenantId);
  const auto item = dictionary.find(request.param("id"));
  // Deleting twice answers 404 the second time, so the time of the first deletion isn't
  // overwritten.
  if (!item || item->deletedAt) throw itemNotFound();
  dictionary.markDeleted(item->id, formatUtc(services.clock()));
  transaction.commit();
  return http::Reply::noContent();
}

}  // namespace

// createItem accepts only the types listed here. Taking an entry out stops new items of that type,
// while stored ones can still be updated, because updateItem compares with the stored type and not
// with this list.
const std::vector<DictionaryType>& dictionaryTypes() {
  static const std::vector<DictionaryType> types = {{"recovery_channel", "收号渠道"},
                                                    {"distribution_tag", "分发标签"},
                                                    {"guarantee", "包赔配置"},
                                                    {"sales_type", "销售类型"},
                                                    {"account_tag", "账号标签"},
                                                    {"after_sale_reason", "售后原因"},
                                                    {"sale_cancel_reason", "取消出售原因"}};
  return types;
}

void registerDictionaryRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/dictionary-items", withServices(services, listItems));
  router.post("/api/v1/dictionary-items", withServices(services, createItem));
  router.get("/api/v1/dictionary-items/{id}", withServices(services, getItem));
  router.patch("/api/v1/dictionary-items/{id}", withServices(services, updateItem));
  router.del("/api/v1/dictionary-items/{id}", withServices(services, deleteItem));
}

}  // namespace lx::reference

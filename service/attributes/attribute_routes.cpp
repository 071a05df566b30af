/*
 * Serves the HTTP endpoints that read and edit a game's attribute design: groups, definitions and
 * options. Reading collects the whole design inside one read transaction. Each write opens a
 * connection and a transaction, then checks the caller's rights and the game, finds or builds the
 * record, tests it against stored rows, writes and commits, so a failed check throws before the
 * commit is reached. One save handler per kind covers both creating and updating, told apart by
 * the request method, and the three deletes share one template that takes their differences as
 * callbacks.
 */
#include "attributes/attribute_routes.h"

#include "app/route_binding.h"
#include "attributes/attribute_forms.h"
#include "auth/request_context.h"
#include "common/ids.h"
#include "http/api_error.h"
#include "http/json_body.h"
#include "store/attribute_store.h"
#include "store/catalog_store.h"

namespace lx::attributes {

namespace {

using nlohmann::json;

// Picks the toJson overload from the record type. Starting from json::array() matters for an empty
// list: a default json value is null, so clients would get null instead of [].
template <typename Record>
json jsonList(const std::vector<Record>& records) {
  json items = json::array();
  for (const auto& record : records) items.push_back(toJson(record));
  return items;
}

// {groups, definitions, options, fieldSettings}, each list in ascending sort order.
http::Reply attributeForm(http::Request& request, Services& services) {
  // Checked before the connection is opened, so a refused caller takes no database connection.
  auth::requireAny(request, {"attributes.view", "account.create"});
  const auto& gameId = request.param("gameId");
  auto connection = services.database.connect();
  // Spans the game lookup and the three list queries. Without it, an edit committed between two
  // queries could give an option whose definition is absent from the same answer.
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  const auto game = store::CatalogStore(*connection).game(gameId);
  if (!game) throw http::ApiError::notFound("游戏不存在");
  store::AttributeStore designs(*connection);
  json answer = {{"groups", jsonList(designs.groups(gameId))},
                 {"definitions", jsonList(designs.definitions(gameId))},
                 {"options", jsonList(designs.options(gameId))},
                 {"fieldSettings", game->fieldSettings}};
  snapshot.commit();
  return http::Reply::json(answer);
}

// The designer works on the shared catalogue: platform workspace, `platform.attributes.manage`
// (which nobody holds while the catalogue is locked), and a game that exists.
std::string designedGame(http::Request& request, store::Connection& connection) {
  // Rights come before the game lookup, so a caller without them gets the permission error whether
  // or not the game id exists. Takes the caller's connection, which keeps the lookup in the same
  // transaction as the write that follows.
  auth::requirePlatform(request);
  auth::require(request, "platform.attributes.manage");
  const auto& gameId = request.param("gameId");
  if (!store::CatalogStore(connection).game(gameId)) throw http::ApiError::notFound("游戏不存在");
  return gameId;
}

http::ApiError recordNotFound() { return http::ApiError::notFound("属性设计不存在"); }

// The group of a definition is "" or a group of the same game.
void checkGroup(store::AttributeStore& designs, const AttributeDefinition& definition) {
  // An empty groupId means ungrouped and skips the query. Otherwise the lookup carries the
  // definition's gameId, so a group id from another game is refused like an unknown one.
  if (!definition.groupId.empty() && !designs.group(definition.gameId, definition.groupId)) {
    throw http::ApiError::validation("分组不存在");
  }
}

// Options belong to a definition of the game whose values are options.
void checkOwner(store::AttributeStore& designs, const AttributeOption& option) {
  // The type test below dereferences the owner, so the missing-owner check has to come first.
  const auto owner = designs.definition(option.gameId, option.attributeId);
  if (!owner) throw http::ApiError::validation("所属字段不存在");
  if (owner->valueType != "option" && owner->valueType != "option_list") {
    throw http::ApiError::validation("只有单选和多选字段可以设置选项");
  }
}

// A PATCH starts from the stored row, so whatever applyGroup leaves alone keeps its stored value;
// a POST starts from a default group with its id and game filled in.
http::Reply saveGroup(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  // Opened ahead of the checks so that what they read and what is written belong to one
  // transaction.
  store::Transaction transaction(*connection);
  const auto gameId = designedGame(request, *connection);
  store::AttributeStore designs(*connection);
  const bool creating = request.method() == "POST";
  AttributeGroup group;
  if (creating) {
    // The id is generated here and the game comes from the path, so both are in place before the
    // body is applied.
    group.id = newId();
    group.gameId = gameId;
  } else {
    auto stored = designs.group(gameId, request.param("id"));
    if (!stored) throw recordNotFound();
    group = *stored;
  }
  applyGroup(group, http::JsonBody(request.json()));
  creating ? designs.insertGroup(group) : designs.updateGroup(group);
  transaction.commit();
  // Rendered from the record in memory after the commit; it is not read back from the store.
  return http::Reply::json(toJson(group), creating ? 201 : 200);
}

http::Reply saveDefinition(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto gameId = designedGame(request, *connection);
  store::AttributeStore designs(*connection);
  const bool creating = request.method() == "POST";
  AttributeDefinition definition;
  if (creating) {
    definition.id = newId();
    definition.gameId = gameId;
  } else {
    auto stored = designs.definition(gameId, request.param("id"));
    if (!stored) throw recordNotFound();
    definition = *stored;
  }
  // Must be copied before applyDefinition overwrites the type. When creating it holds the default
  // of a new definition and goes unused, because the test below stops at !creating.
  const auto previousType = definition.valueType;
  applyDefinition(definition, http::JsonBody(request.json()), creating);
  checkGroup(designs, definition);
  // The usage query runs only for an update that really changes the type. Going from "option" to
  // "option_list" on a definition that accounts have filled in ends in a conflict, while a PATCH
  // that only renames it passes without the query.
  if (!creating && previousType != definition.valueType && designs.definitionInUse(definition.id)) {
    throw http::ApiError::conflict("字段已有账号填写，不能更换值类型");
  }
  // The definition's own id goes along so that an update keeping its code does not collide with
  // its own row.
  if (designs.definitionCodeTaken(gameId, definition.code, definition.id)) {
    throw http::ApiError::conflict("编码已存在");
  }
  creating ? designs.insertDefinition(definition) : designs.updateDefinition(definition);
  transaction.commit();
  return http::Reply::json(toJson(definition), creating ? 201 : 200);
}

http::Reply saveOption(http::Request& request, Services& services) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto gameId = designedGame(request, *connection);
  store::AttributeStore designs(*connection);
  const bool creating = request.method() == "POST";
  // Built once up front because attributeId is read from it before applyOption sees the rest.
  const http::JsonBody body(request.json());
  AttributeOption option;
  if (creating) {
    option.id = newId();
    option.gameId = gameId;
    // A body without attributeId is not refused here; it yields "" and checkOwner looks that up
    // like any other id.
    option.attributeId = body.text("attributeId").value_or("");
  } else {
    auto stored = designs.option(gameId, request.param("id"));
    if (!stored) throw recordNotFound();
    option = *stored;
    // The owner may be repeated but not changed: with a stored owner "a1", a body with "a1" or
    // with no attributeId passes and "a2" is refused.
    if (const auto owner = body.text("attributeId"); owner && *owner != option.attributeId) {
      throw http::ApiError::validation("选项所属字段不可修改");
    }
  }
  // Runs for updates too, on the stored owner, so an option can no longer be edited once its
  // definition is gone or has a type without options.
  checkOwner(designs, option);
  applyOption(option, body, creating);
  // Given the attribute rather than the game, unlike the definition check: option codes are
  // compared within one definition.
  if (designs.optionCodeTaken(option.attributeId, option.code, option.id)) {
    throw http::ApiError::conflict("编码已存在");
  }
  creating ? designs.insertOption(option) : designs.updateOption(option);
  transaction.commit();
  return http::Reply::json(toJson(option), creating ? 201 : 200);
}

// Deletes one design entry of the game: `find(designs, gameId, id)` reads it, `inUse` tells
// whether accounts (or, for a group, its fields) still use it, refused then with `refusal`;
// entries in use are kept (they can be disabled instead).
template <typename Find, typename InUse, typename Remove>
http::Reply deleteEntry(http::Request& request, Services& services, Find find, InUse inUse,
                        const char* refusal, Remove remove) {
  auto connection = services.database.connect();
  store::Transaction transaction(*connection);
  const auto gameId = designedGame(request, *connection);
  store::AttributeStore designs(*connection);
  // This lookup is what ties the entry to the game. The remove callbacks pass on just the entry's
  // id, so they must not run for an entry that was not found here.
  const auto entry = find(designs, gameId, request.param("id"));
  if (!entry) throw recordNotFound();
  // Asked in the same transaction as the removal and before it; a true answer throws, so remove
  // never runs for an entry in use.
  if (inUse(designs, *entry)) throw http::ApiError::conflict(refusal);
  remove(designs, *entry);
  transaction.commit();
  return http::Reply::noContent();
}

// A group counts as used while it still has definitions, whether or not accounts have filled them
// in.
http::Reply deleteGroup(http::Request& request, Services& services) {
  return deleteEntry(
      request, services,
      [](store::AttributeStore& designs, const auto& gameId, const auto& id) {
        return designs.group(gameId, id);
      },
      [](store::AttributeStore& designs, const auto& group) {
        return designs.groupHasDefinitions(group.id);
      },
      "分组下还有字段，不能删除",
      [](store::AttributeStore& designs, const auto& group) { designs.deleteGroup(group.id); });
}

http::Reply deleteDefinition(http::Request& request, Services& services) {
  return deleteEntry(
      request, services,
      [](store::AttributeStore& designs, const auto& gameId, const auto& id) {
        return designs.definition(gameId, id);
      },
      [](store::AttributeStore& designs, const auto& definition) {
        return designs.definitionInUse(definition.id);
      },
      "字段已有账号填写，不能删除，可以停用",
      [](store::AttributeStore& designs, const auto& definition) {
        designs.deleteDefinition(definition.id);
      });
}

http::Reply deleteOption(http::Request& request, Services& services) {
  return deleteEntry(
      request, services,
      [](store::AttributeStore& designs, const auto& gameId, const auto& id) {
        return designs.option(gameId, id);
      },
      [](store::AttributeStore& designs, const auto& option) {
        // The usage query needs the attribute as well as the option id, which is why the callbacks
        // receive the whole entry and not just its id.
        return designs.optionInUse(option.attributeId, option.id);
      },
      "选项已有账号选用，不能删除，可以停用",
      [](store::AttributeStore& designs, const auto& option) { designs.deleteOption(option.id); });
}

}  // namespace

void registerAttributeRoutes(http::Router& router, Services& services) {
  const std::string base = "/api/v1/games/{gameId}/attribute-";
  router.get(base + "form", withServices(services, attributeForm));
  router.post(base + "groups", withServices(services, saveGroup));
  router.patch(base + "groups/{id}", withServices(services, saveGroup));
  router.del(base + "groups/{id}", withServices(services, deleteGroup));
  router.post(base + "definitions", withServices(services, saveDefinition));
  router.patch(base + "definitions/{id}", withServices(services, saveDefinition));
  router.del(base + "definitions/{id}", withServices(services, deleteDefinition));
  router.post(base + "options", withServices(services, saveOption));
  router.patch(base + "options/{id}", withServices(services, saveOption));
  router.del(base + "options/{id}", withServices(services, deleteOption));
}

}  // namespace lx::attributes

/*
 * Keeps one tenant's dictionary items in dictionary_items. items and count build their conditions
 * through scoped, so a page and its total agree on the tenant, the filters and the deleted rows.
 * find and the changing statements address a row by tenant and id together, and markDeleted only
 * sets a time, which scoped tests later.
 */
#include "store/dictionary_store.h"

#include "store/list_sql.h"

namespace lx::store {

namespace {

constexpr std::string_view kSelect =
    "SELECT tenant_id, id, type, label, enabled, sort_order, deleted_at";
constexpr std::string_view kFrom = "FROM dictionary_items";

// Reads by position: the order here is that of kSelect and of the fields of DictionaryItem, so a
// new column has to take the same place in each.
reference::DictionaryItem readItem(const Row& row) {
  return {row.text(0),    row.text(1),    row.text(2),        row.text(3),
          row.boolean(4), row.integer(5), row.optionalText(6)};
}

// The tenant condition is added whatever the parameters hold, so that a caller's filters only
// narrow the tenant's own items.
Conditions scoped(const ListParams& params, std::string_view tenantId, bool includeDeleted) {
  auto conditions = ListSql::conditions(DictionaryStore::list(), params);
  conditions.equals("tenant_id", std::string(tenantId));
  if (!includeDeleted) conditions.add("deleted_at IS NULL");
  return conditions;
}

}  // namespace

const ListColumns& DictionaryStore::list() {
  // Built on the first call and kept, since it is the same for every tenant.
  static const ListColumns list({.sort = {{"id", "id"},
                                          {"type", "type"},
                                          {"label", "label"},
                                          {"enabled", "enabled"},
                                          {"sortOrder", "sort_order"},
                                          {"createdAt", "created_at"}},
                                 .filters = {{"type", "type"}, {"id", "id"}},
                                 .flags = {{"enabled", "enabled"}},
                                 .search = {"id", "label"},
                                 .defaultOrder = "type, sort_order, created_at",
                                 .tieBreak = "id"});
  return list;
}

std::optional<reference::DictionaryItem> DictionaryStore::find(std::string_view id) {
  auto query = connection_.prepare(std::string(kSelect) + " " + std::string(kFrom) +
                                   " WHERE tenant_id = ? AND id = ?");
  if (!query.bind(tenantId_, id).next()) return std::nullopt;
  return readItem(query.row());
}

std::vector<reference::DictionaryItem> DictionaryStore::items(const ListParams& params,
                                                              bool includeDeleted) {
  auto query = selectRows(connection_, kSelect, kFrom, scoped(params, tenantId_, includeDeleted),
                          ListSql::orderBy(list(), params), params.window());
  std::vector<reference::DictionaryItem> items;
  while (query.next()) items.push_back(readItem(query.row()));
  return items;
}

std::int64_t DictionaryStore::count(const ListParams& params, bool includeDeleted) {
  return countRows(connection_, kFrom, scoped(params, tenantId_, includeDeleted));
}

void DictionaryStore::insert(const reference::DictionaryItem& item, std::string_view now) {
  connection_.execute(
      "INSERT INTO dictionary_items (tenant_id, id, type, label, enabled, sort_order, created_at,"
      " updated_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
      tenantId_, item.id, item.type, item.label, item.enabled, item.sortOrder, now, now);
}

// The type is not written, so an item keeps the one it was inserted with. deleted_at is not
// tested, so a deleted item can be updated too.
void DictionaryStore::update(const reference::DictionaryItem& item, std::string_view now) {
  connection_.execute(
      "UPDATE dictionary_items SET label = ?, enabled = ?, sort_order = ?, updated_at = ?"
      " WHERE tenant_id = ? AND id = ?",
      item.label, item.enabled, item.sortOrder, now, tenantId_, item.id);
}

// A second call replaces the time set by the first.
void DictionaryStore::markDeleted(std::string_view id, std::string_view now) {
  connection_.execute(
      "UPDATE dictionary_items SET deleted_at = ?, updated_at = ? WHERE tenant_id = ? AND id = ?",
      now, now, tenantId_, id);
}

}  // namespace lx::store

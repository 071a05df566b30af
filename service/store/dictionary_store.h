// A tenant's dictionary items (channels, tags, reasons …). Deleting keeps the item, marked
// deleted, so that the records that name it still resolve.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "reference/records.h"
#include "store/database.h"
#include "store/list_sql.h"
#include "store/sql_text.h"

namespace lx::store {

class DictionaryStore {
 public:
  DictionaryStore(Connection& connection, std::string tenantId)
      : connection_(connection), tenantId_(std::move(tenantId)) {}

  static const ColumnMap& columns();
  static const ColumnMap& filters();
  static inline const std::vector<std::string_view> kSearch = {"id", "label"};

  // Deleted items included.
  std::optional<reference::DictionaryItem> find(std::string_view id);
  std::vector<reference::DictionaryItem> list(Conditions conditions, bool includeDeleted,
                                            std::string_view orderBy, const PageWindow* page);
  std::int64_t count(Conditions conditions, bool includeDeleted);
  void insert(const reference::DictionaryItem& item, std::string_view now);
  void update(const reference::DictionaryItem& item, std::string_view now);
  void markDeleted(std::string_view id, std::string_view now);

 private:
  Conditions scoped(Conditions conditions, bool includeDeleted) const;

  Connection& connection_;
  std::string tenantId_;
};

}  // namespace lx::store

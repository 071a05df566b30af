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
#include "store/list_params.h"

namespace lx::store {

class DictionaryStore {
 public:
  DictionaryStore(Connection& connection, std::string tenantId)
      : connection_(connection), tenantId_(std::move(tenantId)) {}

  // The names the list sorts and filters by; the keyword looks in ids and labels.
  static const ListColumns& list();

  // Deleted items included.
  std::optional<reference::DictionaryItem> find(std::string_view id);
  std::vector<reference::DictionaryItem> items(const ListParams& params, bool includeDeleted);
  std::int64_t count(const ListParams& params, bool includeDeleted);
  void insert(const reference::DictionaryItem& item, std::string_view now);
  void update(const reference::DictionaryItem& item, std::string_view now);
  void markDeleted(std::string_view id, std::string_view now);

 private:
  Connection& connection_;
  std::string tenantId_;
};

}  // namespace lx::store

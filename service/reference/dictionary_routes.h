// A tenant's `/dictionary-items`: channels, tags and reasons by `type`. Deleting keeps the
// item: it stays readable by id and is listed again with `includeDeleted=true`.
#pragma once

#include "app/services.h"
#include "http/router.h"

namespace lx::reference {

// The item types with their labels, in display order.
struct DictionaryType {
  const char* type;
  const char* label;
};
const std::vector<DictionaryType>& dictionaryTypes();

void registerDictionaryRoutes(http::Router& router, Services& services);

}  // namespace lx::reference

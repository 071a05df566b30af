// GET /game-accounts/export: the filtered inventory as a workbook, one sheet per game. Each
// sheet: a frozen summary row (count and the sums of the chosen money columns), a title row, a
// section row, the header row with "库存编号" first, then one row per account. Names stand for
// ids, money is a number with two decimals, times are dates; the cost only for readers with
// `account.cost`, game passwords never. Written by libxlsxwriter in its constant-memory mode to
// a private temporary file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/services.h"
#include "http/router.h"

namespace lx::game_accounts {

// At most this many accounts per export; a wider filter is refused with a Chinese message.
inline constexpr std::int64_t kExportRowLimit = 100'000;

enum class ExportKind { Text, Money, Time, Attributes };

struct ExportColumn {
  std::string_view key;
  std::string_view label;
  ExportKind kind;
  bool byDefault;
  std::string_view sumLabel;  // money columns summed in the summary row
};

// The columns `fields` names, in the workbook's order: absent → the default ones; "none" → only
// the inventory number; else a comma list of keys. The cost price is dropped for a reader
// without `account.cost`. Throws ApiError 400 for an unknown key.
std::vector<const ExportColumn*> exportColumns(const std::optional<std::string>& fields, bool cost);

void registerAccountExportRoutes(http::Router& router, Services& services);

}  // namespace lx::game_accounts

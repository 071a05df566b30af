// A store's distribution settings: when and how fast listings go out, the automatic renovation,
// and the store's quote (the account price × the ratio + the fixed markup, per price range).
#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lx::channel_accounts {

struct TimeWindow {
  std::string start;  // "HH:MM"
  std::string end;
};

struct PriceRange {
  std::int64_t minCents = 0;
  std::optional<std::int64_t> maxCents;  // none: no upper bound
  std::int64_t ratio = 100;              // percent
  std::int64_t markupCents = 0;
};

struct Distribution {
  std::int64_t listDelayMinutes = 0;
  std::int64_t intervalSeconds = 3;
  bool pushEnabled = true;
  bool renovateEnabled = false;
  std::vector<TimeWindow> renovateWindows{{"09:00", "22:00"}};
  std::int64_t renovateAfterDays = 7;
  std::int64_t renovateDailyLimit = 100;
  std::vector<std::string> renovateGameIds;
  std::int64_t ratio = 100;  // percent
  std::int64_t markupCents = 0;
  std::vector<PriceRange> priceRanges;
};

// The settings sent: the keys present over `base`. Throws http::ApiError 400 with the field's
// Chinese message for a value out of its rules.
Distribution distributionFrom(const nlohmann::json& value, Distribution base = {});
// As stored and answered (amounts as yuan text, "0.00").
nlohmann::json toJson(const Distribution& distribution);
// Stored text back to settings; a store without settings (or unreadable ones) has the defaults.
Distribution readDistribution(const std::string& stored);

// The store's listing price for an account price: the first range with min ≤ price < max (no
// max: any price from min up) gives its ratio and markup, else the store's own; the product is
// rounded to the nearest cent (halves up), and a markup never takes a price below zero.
std::int64_t storeQuote(std::int64_t priceCents, const Distribution& distribution);

}  // namespace lx::channel_accounts

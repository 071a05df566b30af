// The operator's service-wide settings: the recent pages each account keeps, the timing of
// refresh runs, how often store sign-ins are inspected, how often stores may be synchronised,
// and where account changes are pushed to tenants' customer-service systems.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "crypto/secret_box.h"
#include "store/database.h"

namespace lx::platform_settings {

// A whole-number field of a setting with its range and its default.
struct NumberField {
  std::string_view name;   // in the JSON body
  std::string_view label;  // in messages
  std::string_view unit;
  std::int64_t min;
  std::int64_t max;
  std::int64_t byDefault;
};

// A setting made of whole numbers, stored under `key`.
struct NumberSetting {
  std::string_view path;  // under /api/v1/saas/
  std::string_view key;   // in the platform settings store
  std::vector<NumberField> fields;
};

const std::vector<NumberSetting>& numberSettings();
const NumberSetting& numberSetting(std::string_view key);

// The stored values of a setting, each field its default when never set.
std::vector<std::int64_t> readNumbers(store::Connection& connection, const NumberSetting& setting);

// Minutes between two inspections of the stores' sign-ins, and the interval within which one
// store is synchronised once.
std::int64_t sessionCheckMinutes(store::Connection& connection);
std::int64_t syncIntervalMinutes(store::Connection& connection);

struct CustomerServiceCallback {
  std::string url;     // empty: nothing is pushed
  std::string secret;  // signs the pushes (HMAC-SHA256); kept sealed at rest
};

CustomerServiceCallback readCallback(store::Connection& connection,
                                     const crypto::SecretBox& secrets);
void writeCallback(store::Connection& connection, const crypto::SecretBox& secrets,
                   const CustomerServiceCallback& callback, std::string_view now);

}  // namespace lx::platform_settings

// The customer-service callback: pushes queued with the change they report and sent by a
// background job to the configured address, signed with the callback's secret:
//   X-LX-Timestamp: the send time in Unix seconds
//   X-LX-Signature: lower-case hex HMAC-SHA256 under the secret of "{timestamp}.{body}"
// A 2xx answer delivers a push; anything else is tried again after 1, 5, 15 and then every 60
// minutes, until a day after the push was made. The workbench never waits for the receiver.
#pragma once

#include <nlohmann/json.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "app/services.h"
#include "common/clock.h"
#include "jobs/job_host.h"
#include "store/database.h"

namespace lx::platform_settings {

// Queues a push in the caller's transaction; false (nothing queued) while no address is set.
bool queueCallback(store::Connection& connection, const crypto::SecretBox& secrets,
                   const std::optional<std::string>& tenantId, const std::string& event,
                   const nlohmann::json& payload, TimePoint now);

// Sends the pushes that are due; how many were delivered.
std::int64_t deliverCallbacks(const Services& services);

std::string callbackSignature(const std::string& secret, const std::string& timestamp,
                              const std::string& body);
std::chrono::minutes callbackRetryWait(std::int64_t attempts);

void registerCallbackJobs(jobs::JobHost& host, Services& services);

}  // namespace lx::platform_settings

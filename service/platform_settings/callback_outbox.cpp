/*
 * Stores callback pushes in an outbox table and later posts them to the configured address.
 * queueCallback writes a row through the caller's connection; a job every 30 seconds runs
 * deliverCallbacks, which reads the due rows and the callback in one read transaction, closes it,
 * and only then sends. Each outcome is written over its own new connection, so no connection is
 * held while a receiver is slow. The body is stored as finished text, and that same text is signed
 * and sent.
 */
#include "platform_settings/callback_outbox.h"

#include "common/digest.h"
#include "common/ids.h"
#include "common/utc_time.h"
#include "platform_gateway/transport.h"
#include "platform_settings/platform_settings.h"
#include "store/callback_outbox_store.h"

namespace lx::platform_settings {

namespace {

using nlohmann::json;

constexpr std::int64_t kPushesPerRun = 50;
constexpr std::chrono::hours kGiveUpAfter{24};
constexpr std::chrono::seconds kSendTimeout{10};

}  // namespace

// The timestamp is part of the signed text, so it cannot be changed without breaking the
// signature. `body` must be the exact bytes sent, since a re-serialised JSON could differ.
std::string callbackSignature(const std::string& secret, const std::string& timestamp,
                              const std::string& body) {
  return lowerHex(hmacSha256(secret, timestamp + "." + body));
}

// `attempts` counts the tries made so far, including the one that has just failed.
std::chrono::minutes callbackRetryWait(std::int64_t attempts) {
  if (attempts <= 1) return std::chrono::minutes(1);
  if (attempts == 2) return std::chrono::minutes(5);
  if (attempts == 3) return std::chrono::minutes(15);
  return std::chrono::minutes(60);
}

bool queueCallback(store::Connection& connection, const crypto::SecretBox& secrets,
                   const std::optional<std::string>& tenantId, const std::string& event,
                   const json& payload, TimePoint now) {
  // Only the address is checked here; a missing secret shows up at delivery, as a failed try.
  if (readCallback(connection, secrets).url.empty()) return false;
  json body = payload;
  // Replaces an "event" the payload may already carry. The payload has to be a JSON object or
  // null, as nlohmann throws for other types.
  body["event"] = event;
  store::CallbackPush push;
  push.id = newId(now);
  push.tenantId = tenantId;
  push.event = event;
  push.body = body.dump();
  // Due at once, so the next run of the job can pick it up.
  push.nextAttemptAt = push.createdAt = formatUtc(now);
  store::CallbackOutboxStore(connection).insert(push);
  return true;
}

std::int64_t deliverCallbacks(const Services& services) {
  std::vector<store::CallbackPush> due;
  CustomerServiceCallback callback;
  {
    auto connection = services.database.connect();
    store::Transaction snapshot(*connection, store::TransactionMode::Read);
    due = store::CallbackOutboxStore(*connection).due(formatUtc(services.clock()), kPushesPerRun);
    if (!due.empty()) callback = readCallback(*connection, services.secrets);
    snapshot.commit();
  }
  std::int64_t delivered = 0;
  platform_gateway::DirectTransport transport;
  for (const auto& push : due) {
    const auto now = services.clock();
    const auto attempts = push.attempts + 1;
    std::string error;
    // A callback removed after queueing still uses up tries, and the push waits under the same
    // schedule for the settings to return.
    if (callback.url.empty() || callback.secret.empty()) {
      error = "未配置客服系统回调地址";
    } else {
      const auto timestamp = std::to_string(
          std::chrono::duration_cast<std::chrono::seconds>(now.time_since_epoch()).count());
      platform_gateway::HttpCall call;
      call.method = "POST";
      call.url = callback.url;
      call.body = push.body;
      call.contentType = "application/json";
      call.timeout = kSendTimeout;
      call.headers = {{"X-LX-Timestamp", timestamp},
                      {"X-LX-Signature", callbackSignature(callback.secret, timestamp, push.body)}};
      const auto answer = transport.send(call);
      // A redirect counts as a failure: the transport does not follow it, and 3xx lies outside the
      // range.
      if (answer.answered && answer.status >= 200 && answer.status < 300) {
        auto connection = services.database.connect();
        store::CallbackOutboxStore(*connection).delivered(push.id, attempts, formatUtc(now));
        ++delivered;
        continue;
      }
      error = answer.answered ? "回调地址返回 HTTP " + std::to_string(answer.status) : answer.error;
    }
    auto connection = services.database.connect();
    store::CallbackOutboxStore outbox(*connection);
    const auto next = now + callbackRetryWait(attempts);
    const auto created = parseUtc(push.createdAt).value_or(now);
    // The test is on the next try, not on this one. With every try on time they fall at minutes 0,
    // 1, 6, 21, 81 and then hourly; the 27th, at minute 1401, would be followed by one at 1461,
    // past 1440, so it is the last.
    if (next > created + kGiveUpAfter) {
      outbox.givenUp(push.id, attempts, error, formatUtc(now));
      services.log.error("customer-service callback " + push.id + " given up after " +
                         std::to_string(attempts) + " tries: " + error);
    } else {
      outbox.failed(push.id, attempts, error, formatUtc(next));
    }
  }
  return delivered;
}

void registerCallbackJobs(jobs::JobHost& host, Services& services) {
  jobs::JobOptions options;
  options.firstAfter = std::chrono::seconds(30);
  // The job keeps a reference to `services`, which must outlive the host's runs.
  host.every(
      "cs-callback.deliver", std::chrono::seconds(30),
      [&services](const jobs::JobRun&) { deliverCallbacks(services); }, options);
}

}  // namespace lx::platform_settings

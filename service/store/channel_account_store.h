// Stores as kept: a tenant's seller accounts on the trading platforms, their sealed sign-ins and
// their distribution settings; and the workspace notices the store checks leave.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "store/database.h"

namespace lx::store {

struct ChannelAccountRecord {
  std::string id;
  std::string tenantId;
  std::string channelCode;
  std::string accountType;  // merchant, personal
  bool enabled = true;
  std::string storeName;
  std::string notes;
  std::string externalUserId;
  std::string connectionStatus;  // unverified, connecting, verified, expired
  std::string loginError;
  std::string loginAccountSealed;  // sealed; empty when none is saved
  std::string loginAccountMasked;
  std::string passwordSealed;  // sealed; empty when none is saved
  std::string sessionSealed;   // sealed; empty while not signed in
  std::string sellerPhone;
  std::string contactQq;
  std::string contactWechat;
  std::string subAccountId;
  std::string distribution;  // JSON
  std::optional<std::string> checkedAt;
  std::string createdAt;
  std::string updatedAt;
};

struct ChannelAccountFilter {
  std::string keyword;      // store name, notes or platform user id
  std::string channelCode;  // empty: every platform
  std::int64_t offset = 0;
  std::int64_t limit = 100;
};

// A store due for a sign-in or a check, across tenants.
struct StoreRef {
  std::string tenantId;
  std::string id;
};

class ChannelAccountStore {
 public:
  ChannelAccountStore(Connection& connection, std::string tenantId)
      : connection_(connection), tenantId_(std::move(tenantId)) {}

  std::vector<ChannelAccountRecord> list(const ChannelAccountFilter& filter);
  std::int64_t count(const ChannelAccountFilter& filter);
  std::optional<ChannelAccountRecord> find(std::string_view id);
  // Stores of the platform that the platform user signed in to, oldest first.
  std::vector<ChannelAccountRecord> byExternalUser(std::string_view channelCode,
                                                   std::string_view externalUserId);
  void insert(const ChannelAccountRecord& record);
  void update(const ChannelAccountRecord& record);
  void remove(std::string_view id);
  // Whether platform tasks name the store.
  bool hasTasks(std::string_view id);
  // Store id -> the status of its part in an unfinished task of `taskType` (排队 or 执行中).
  std::map<std::string, std::string> runningParts(std::string_view taskType);

 private:
  Connection& connection_;
  std::string tenantId_;
};

// Enabled stores on enabled platforms in a connection status, across tenants; `checkedBefore`
// keeps those not checked since then (none: every one).
std::vector<StoreRef> storesInStatus(Connection& connection, std::string_view status,
                                     std::optional<std::string_view> checkedBefore,
                                     std::int64_t limit);

struct NotificationRecord {
  std::string id;
  std::string workspace;
  std::string userId;  // empty: everyone of the workspace
  std::string kind;
  std::string title;
  std::string body;
  std::string subjectId;
  std::string createdAt;
};

void insertNotification(Connection& connection, const NotificationRecord& notification);
std::vector<NotificationRecord> listNotifications(Connection& connection,
                                                  std::string_view workspace);

}  // namespace lx::store

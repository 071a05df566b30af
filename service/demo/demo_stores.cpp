/*
 * Creates the demo tenant's stores and, when a sellers file is given, the logins that go with
 * them. The file is read and checked first, so a bad one stops the run before anything is
 * inserted. One transaction then carries two passes over the same platform list: the first writes
 * a store per platform, the second adds a sync account where the catalogue section has a full
 * login. The commit comes after both.
 */
#include "demo/demo_stores.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "catalogue/sync_accounts.h"
#include "channel_accounts/distribution.h"
#include "channel_accounts/store_records.h"
#include "common/ids.h"
#include "store/channel_account_store.h"

namespace lx::demo {

void addDemoStores(store::Database& database, const std::string& tenantId,
                   const crypto::SecretBox& secrets, const std::filesystem::path& sellersFile,
                   const std::string& now) {
  nlohmann::json sellers = nlohmann::json::object();
  if (!sellersFile.empty()) {
    std::ifstream in(sellersFile);
    // With exceptions off, a missing or malformed file gives a discarded value, which is not an
    // object, so the next line catches both.
    sellers = nlohmann::json::parse(in, nullptr, false);
    if (!sellers.is_object()) throw std::runtime_error("demo sellers: not a JSON object");
  }
  struct DemoStore {
    const char* platform;
    const char* name;
  };
  constexpr DemoStore kStores[] = {{"pangxie", "螃蟹演示店"}, {"panzhi", "盼之演示店"}};
  auto connection = database.connect();
  store::Transaction transaction(*connection);
  store::ChannelAccountStore stores(*connection, tenantId);
  const channel_accounts::StoreSecrets sealing(secrets);
  for (const auto& demo : kStores) {
    store::ChannelAccountRecord record;
    record.id = newId();
    record.tenantId = tenantId;
    record.channelCode = demo.platform;
    record.accountType = "merchant";
    record.enabled = true;
    record.storeName = demo.name;
    record.sellerPhone = "13800000000";
    record.distribution = channel_accounts::toJson(channel_accounts::Distribution{}).dump();
    record.connectionStatus = std::string(channel_accounts::kUnverified);
    const auto seller = sellers.value(demo.platform, nlohmann::json::object());
    // is_object() must come first, because value() throws on other types. A store with only half a
    // login gets neither half and stays unverified.
    if (seller.is_object() && seller.value("account", "") != "" &&
        seller.value("password", "") != "") {
      sealing.setLoginAccount(record, seller.value("account", ""));
      sealing.setPassword(record, seller.value("password", ""));
      record.connectionStatus = std::string(channel_accounts::kConnecting);
    }
    record.createdAt = record.updatedAt = now;
    stores.insert(record);
  }
  // The operator's sync accounts, with the sandbox's catalogue sellers.
  const auto catalogue = sellers.value("catalogue", nlohmann::json::object());
  for (const auto& demo : kStores) {
    // A catalogue that is not an object counts as empty, so no sync account is added.
    const auto seller = catalogue.is_object()
                            ? catalogue.value(demo.platform, nlohmann::json::object())
                            : nlohmann::json::object();
    if (!seller.is_object() || seller.value("account", "") == "" ||
        seller.value("password", "") == "") {
      continue;
    }
    catalogue::addSyncAccount(*connection, secrets, demo.platform, seller.value("account", ""),
                              seller.value("password", ""), now);
  }
  transaction.commit();
}

}  // namespace lx::demo

// The inventory's search (`q`) in the store: substrings of three characters and more come from
// the trigram index, which the triggers of migration 6 keep in step with every write, and LIKE
// confirms them; shorter texts are looked for account by account. Either way the result is the
// same as a LIKE over the searched columns.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "common/utc_time.h"
#include "store/game_account_store.h"
#include "store/migrations.h"
#include "tenants/tenant_setup.h"
#include "tests/test_database.h"
#include "tests/test_support.h"

namespace lx::store {
namespace {

using game_accounts::GameAccount;

class AccountSearchTest : public ::testing::Test {
 protected:
  void SetUp() override { migrateTo(serviceMigrations().size()); }

  void migrateTo(std::size_t version) {
    migrate(*connection_, serviceMigrations().first(version), testing::kFixedTime);
  }

  void addTenant() {
    tenants::Company company;
    company.name = "搜索号商";
    tenantId_ =
        tenants::createTenant(*connection_, company.name, company, formatUtc(testing::kFixedTime))
            .id;
  }

  GameAccount account(const std::string& id, const std::string& title, const std::string& login,
                      const std::string& creator = "u1") {
    GameAccount a;
    a.id = id;
    a.tenantId = tenantId_;
    a.number = "N-" + id;
    a.gameId = "g1";
    a.loginAccount = login;
    a.productTitle = title;
    a.boundPhone = "138" + id + "0000";
    a.createdBy = creator;
    a.createdAt = a.updatedAt = formatUtc(testing::kFixedTime);
    return a;
  }

  std::set<std::string> search(const std::string& keyword, LoginSearch logins = LoginSearch::None,
                               const std::string& reader = "") {
    AccountFilter filter;
    filter.keyword = keyword;
    filter.loginSearch = logins;
    filter.readerId = reader;
    GameAccountStore store(*connection_, tenantId_);
    std::set<std::string> ids;
    for (const auto& found : store.list(filter, AccountOrder{}, nullptr)) ids.insert(found.id);
    EXPECT_EQ(store.count(filter), static_cast<std::int64_t>(ids.size())) << keyword;
    return ids;
  }

  testing::TempDir dir_;
  std::unique_ptr<Database> database_ = testing::openTestDatabase(dir_);
  ConnectionLease connection_ = database_->connect();
  std::string tenantId_;
};

TEST_F(AccountSearchTest, FindsWhatLikeFindsWithAndWithoutTheIndex) {
  addTenant();
  GameAccountStore store(*connection_, tenantId_);
  store.insert(account("1", "三角洲行动 满级号 Alpha-7", "first-login"));
  store.insert(account("2", "王者荣耀 100% 全皮肤", "second-login", "u2"));
  store.insert(account("3", "原神 满级", "third-login"));

  struct Case {
    std::string keyword;
    LoginSearch logins;
    std::string reader;
    std::set<std::string> ids;
  };
  const std::vector<Case> cases = {
      {"满级号", LoginSearch::None, "", {"1"}},     // Chinese, through the index
      {"满级", LoginSearch::None, "", {"1", "3"}},  // two characters: no trigram, a scan
      {"ALPHA-7", LoginSearch::None, "", {"1"}},    // letters in either case, as LIKE
      {"100%", LoginSearch::None, "", {"2"}},       // wildcards are plain text
      {"0%", LoginSearch::None, "", {"2"}},
      {"1382000", LoginSearch::None, "", {"2"}},  // the bound phone
      {"N-3", LoginSearch::None, "", {"3"}},      // the number
      {"荣耀 1", LoginSearch::None, "", {"2"}},   // across a space
      {"行动满级", LoginSearch::None, "", {}},    // not a substring
      {"login", LoginSearch::None, "", {}},       // logins only where they are shown
      {"login", LoginSearch::All, "", {"1", "2", "3"}},
      {"login", LoginSearch::Own, "u2", {"2"}},
      {"second-login", LoginSearch::Own, "u1", {}},
  };
  for (const auto& [keyword, logins, reader, ids] : cases) {
    EXPECT_EQ(search(keyword, logins, reader), ids) << keyword;
  }
}

TEST_F(AccountSearchTest, IndexFollowsEveryWrite) {
  addTenant();
  GameAccountStore store(*connection_, tenantId_);
  auto first = account("1", "三角洲行动 满级号", "first-login");
  store.insert(first);
  EXPECT_EQ(search("满级号"), std::set<std::string>{"1"});

  auto changed = first;
  changed.productTitle = "三角洲行动 新手号";
  changed.version = 2;
  ASSERT_TRUE(store.update(changed, 1));
  EXPECT_EQ(search("满级号"), std::set<std::string>{});
  EXPECT_EQ(search("新手号"), std::set<std::string>{"1"});

  connection_->execute("DELETE FROM game_accounts WHERE id = ?", "1");
  EXPECT_EQ(search("新手号"), std::set<std::string>{});
  // The index agrees with the accounts it was built from (SQLite's own table; PostgreSQL's
  // indexes are kept by the server).
  if (connection_->dialect().searchTable) {
    EXPECT_NO_THROW(connection_->execute(
        "INSERT INTO game_account_search (game_account_search) VALUES ('integrity-check')"));
  }
}

TEST(AccountSearchMigrationTest, IndexHoldsTheAccountsWrittenBeforeIt) {
  testing::TempDir dir;
  const auto database = testing::openTestDatabase(dir);
  auto connection = database->connect();
  const auto all = serviceMigrations();
  std::size_t before = 0;
  while (before < all.size() && all[before].sql.find("game_account_search") == std::string::npos) {
    ++before;
  }
  ASSERT_LT(before, all.size());
  migrate(*connection, all.first(before), testing::kFixedTime);
  tenants::Company company;
  company.name = "老号商";
  const auto tenantId =
      tenants::createTenant(*connection, company.name, company, formatUtc(testing::kFixedTime)).id;
  GameAccount old;
  old.id = "old";
  old.tenantId = tenantId;
  old.number = "000001";
  old.gameId = "g1";
  old.loginAccount = "login";
  old.productTitle = "升级前录入的账号";
  old.createdBy = "u1";
  old.createdAt = old.updatedAt = formatUtc(testing::kFixedTime);
  GameAccountStore(*connection, tenantId).insert(old);

  migrate(*connection, all, testing::kFixedTime);
  AccountFilter filter;
  filter.keyword = "录入的";
  EXPECT_EQ(GameAccountStore(*connection, tenantId).count(filter), 1);
}

}  // namespace
}  // namespace lx::store

// The inventory's tools against the assembled service: batch changes (each body, the price
// texts, the distribution-tag scope of an employee and of an administrator), the saved views
// of a user with their version, and the workbook export read back as a spreadsheet program
// reads it.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <tuple>

#include "common/base64url.h"
#include "tests/accounts_fixture.h"

namespace lx {
namespace {

using game_accounts::Health;
using game_accounts::SaleStatus;

// The workbook read by openpyxl (service/tests/read_workbook.py), and which of `needles` occur
// anywhere in its package.
json readWorkbook(const testing::TempDir& dir, const json& answer,
                  const std::vector<std::string>& needles = {}) {
  // The answer carries the file as Base64 text. If it cannot be decoded, the failure is recorded
  // and an empty file is written, so the script still runs and the caller sees an unreadable
  // workbook.
  const auto bytes = base64Decode(answer.value("data", ""));
  EXPECT_TRUE(bytes);
  const auto file = dir.path() / "read.xlsx";
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the script opens it. Each call overwrites the same file.
  std::ofstream(file, std::ios::binary) << bytes.value_or("");
  std::string command = "/usr/bin/python3 " + std::string(LX_REPO_DIR) +
                        "/service/tests/read_workbook.py " + file.string();
  // Each needle is put in single quotes for the shell, so it must not contain one itself.
  for (const auto& needle : needles) command += " '" + needle + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string out;
  std::array<char, 4096> buffer{};
  while (pipe && std::fgets(buffer.data(), buffer.size(), pipe.get()) != nullptr) {
    out += buffer.data();
  }
  // Output that is not JSON, or none because the pipe could not be opened, gives a discarded value
  // and no exception.
  return json::parse(out, nullptr, false);
}

TEST_F(AccountsHttpTest, BatchBodiesAndPriceTexts) {
  auto admin = signedIn("admin.a");
  const auto id = create(admin, form("login-1", "100.00")).value("id", "");
  // Follows the version the service holds for the account. It has to grow by one after each change
  // that succeeds and stay as it is after a refusal, or the next batch would send a stale version.
  auto version = 1;
  const auto batch = [&](json change) {
    change["items"] = json::array({{{"id", id}, {"version", version}}});
    return admin.patch(kAccounts + "/batch", change);
  };
  const auto account = [&] { return bodyOf(admin.get(kAccounts + "/" + id)).at("account"); };

  struct PriceCase {
    const char* mode;
    const char* value;
    const char* expected;  // the price afterwards; "" when the item fails
  };
  // The cases build on each other. From 100.00 the price is set to 50.00, falls by 20.5 to 29.50,
  // rises by 10 percent to 32.45 and loses 5 percent, 30.8275, rounded to 30.83. Taking off 100
  // would make it negative, so that item fails. The last value has spaces around it and is still
  // accepted.
  const PriceCase prices[] = {
      {"set", "50", "50.00"},     {"add", "-20.5", "29.50"}, {"percent", "10", "32.45"},
      {"percent", "-5", "30.83"}, {"add", "-100", ""},       {"set", " 100 ", "100.00"},
  };
  for (const auto& c : prices) {
    const auto answer = bodyOf(batch({{"priceChange", {{"mode", c.mode}, {"value", c.value}}}}));
    const auto& item = answer.at("items").at(0);
    const bool changed = *c.expected != '\0';
    // The default is the opposite of what is expected, so an item without the field fails the
    // check in both directions.
    EXPECT_EQ(item.value("success", !changed), changed) << c.mode << " " << c.value;
    if (changed) {
      ++version;
      EXPECT_EQ(account().value("sellingPrice", ""), c.expected) << c.mode << " " << c.value;
    } else {
      // A price that would become negative fails the item inside a successful answer, unlike the
      // malformed changes below, which refuse the whole request with 400.
      EXPECT_EQ(item.value("reason", ""), "调整后的报价不能为负数");
    }
  }
  for (const auto& bad :
       {json{{"mode", "set"}, {"value", "-5"}}, json{{"mode", "add"}, {"value", "abc"}},
        json{{"mode", "percent"}, {"value", "1.234"}}, json{{"mode", "double"}, {"value", "2"}},
        json{{"mode", "set"}}}) {
    expectError(batch({{"priceChange", bad}}), 400, "VALIDATION_ERROR");
  }

  // The distribution tag: set, then cleared with the empty text.
  bodyOf(batch({{"distributionTagId", "dt-1"}}));
  EXPECT_EQ(account().value("distributionTagId", ""), "dt-1");
  ++version;
  bodyOf(batch({{"distributionTagId", ""}}));
  // The default "x" tells a missing field from one that is present and empty.
  EXPECT_EQ(account().value("distributionTagId", "x"), "");
  ++version;
  // Account tags: added, removed, replaced by none (clears); adding none is refused.
  bodyOf(batch({{"tagIds", {"a", "b"}}, {"tagMode", "add"}}));
  ++version;
  bodyOf(batch({{"tagIds", {"a"}}, {"tagMode", "remove"}}));
  ++version;
  EXPECT_EQ(account().at("tagIds"), json({"b"}));
  bodyOf(batch({{"tagIds", json::array()}, {"tagMode", "set"}}));
  ++version;
  EXPECT_EQ(account().at("tagIds"), json::array());
  // Written out instead of using the batch helper's answer directly, because the same response is
  // checked twice, for its status and for its message.
  const auto refused = admin.patch(kAccounts + "/batch",
                                   {{"items", json::array({{{"id", id}, {"version", version}}})},
                                    {"tagIds", json::array()},
                                    {"tagMode", "add"}});
  expectError(refused, 400);
  EXPECT_EQ(bodyOf(refused, 400).value("message", ""), "请选择账号标签");
}

// Of the six accounts, the void one, the sold one and the one with another tag must stay out of a
// change by tag. The remaining three differ in who created them, which decides what the employee
// may reach.
TEST_F(AccountsHttpTest, TagScopeRepricesListableAccountsAndAnEmployeesOwnOnly) {
  const auto tagged = [&](SaleStatus status, Health health, const std::string& creator,
                          const std::string& tag = "dt-1") {
    return stored(status, health, [&](game_accounts::GameAccount& account) {
      account.distributionTagId = tag;
      // Stored in hundredths, so this is 100.00.
      account.sellingPrice = 10000;
      account.createdBy = creator;
    });
  };
  const auto adminId = adminId_;
  const auto mine = tagged(SaleStatus::Unlisted, Health::Normal, clerkId_);
  const auto listed = tagged(SaleStatus::Listed, Health::Problem, clerkId_);
  tagged(SaleStatus::Unlisted, Health::Void, clerkId_);
  tagged(SaleStatus::Sold, Health::Normal, clerkId_);
  tagged(SaleStatus::Unlisted, Health::Normal, clerkId_, "dt-2");
  const auto others = tagged(SaleStatus::Unlisted, Health::Normal, adminId);
  const auto scope = [](const char* value) {
    return json{{"distributionTagIds", {"dt-1"}},
                {"priceChange", {{"mode", "add"}, {"value", value}}}};
  };
  // Returns the ids as a set because the order of the items is not part of what is tested; an item
  // that did not succeed is reported on the way.
  const auto changedIds = [](const json& answer) {
    std::set<std::string> ids;
    for (const auto& item : answer.at("items")) {
      EXPECT_TRUE(item.value("success", false)) << item.dump();
      ids.insert(item.value("id", ""));
    }
    return ids;
  };
  auto clerk = signedIn("clerk.a");
  // The clerk reaches the two accounts created under the clerk's own id. One of them is already
  // listed and has a problem, and is repriced all the same.
  EXPECT_EQ(changedIds(bodyOf(clerk.patch(kAccounts + "/batch", scope("1")))),
            (std::set<std::string>{mine, listed}));
  auto admin = signedIn("admin.a");
  EXPECT_EQ(changedIds(bodyOf(admin.patch(kAccounts + "/batch", scope("1")))),
            (std::set<std::string>{mine, listed, others}));
  // Both batches added 1 to this account: 100.00, then 101.00, then 102.00.
  EXPECT_EQ(bodyOf(admin.get(kAccounts + "/" + mine)).at("account").value("sellingPrice", ""),
            "102.00");
  // No account carries the tag: an empty answer, not an error.
  const auto none = bodyOf(admin.patch(
      kAccounts + "/batch",
      {{"distributionTagIds", {"dt-9"}}, {"priceChange", {{"mode", "set"}, {"value", "1"}}}}));
  EXPECT_EQ(none.at("items"), json::array());
  // A tag that no account carries is a valid question with no results, but an empty list of tags
  // names no scope and is refused.
  expectError(
      admin.patch(kAccounts + "/batch", {{"distributionTagIds", json::array()},
                                         {"priceChange", {{"mode", "set"}, {"value", "1"}}}}),
      400);
}

TEST_F(AccountsHttpTest, SavedViewsArePerUserAndRefuseAStaleList) {
  auto admin = signedIn("admin.a");
  const auto path = "/api/v1/navigation/account-views";
  const auto empty = bodyOf(admin.get(path));
  EXPECT_EQ(empty.at("views"), json::array());
  // The default of -1 tells a missing version from the 0 that a user without saved views gets.
  EXPECT_EQ(empty.value("version", -1), 0);
  // The name has spaces around it and the page is a number; the answer is expected with the name
  // trimmed and the page as text.
  const json view = {{"id", "m1abc123"},
                     {"name", "  高价号  "},
                     {"tab", "manage"},
                     {"filters", {{"minPrice", "100"}, {"statuses", "待上架,已上架"}, {"page", 2}}},
                     {"columns", {"number", "sellingPrice"}}};
  const auto saved = bodyOf(admin.put(path, {{"views", {view}}, {"version", 0}}));
  EXPECT_EQ(saved.value("version", 0), 1);
  EXPECT_EQ(saved.at("views").at(0).value("name", ""), "高价号");
  EXPECT_EQ(saved.at("views").at(0).at("filters").value("page", ""), "2");
  // Another window still holding version 0 cannot overwrite the list.
  expectError(admin.put(path, {{"views", json::array()}, {"version", 0}}), 409, "VERSION_CONFLICT");
  // The refused write sent an empty list, so one remaining view shows that nothing was
  // overwritten.
  EXPECT_EQ(bodyOf(admin.get(path)).at("views").size(), 1u);
  // Without a version the last write wins, as before.
  EXPECT_EQ(
      bodyOf(admin.put(path,
                       {{"views", {view, {{"id", "m2"}, {"name", "其他"}, {"tab", "recovery"}}}}}))
          .value("version", 0),
      2);
  // Each user has an own list.
  auto clerk = signedIn("clerk.a");
  EXPECT_EQ(bodyOf(clerk.get(path)).at("views"), json::array());

  struct Refusal {
    json views;
    const char* message;
  };
  // Differs from the first view in its id alone, so the refusal below must come from the equal
  // names.
  auto renamed = view;
  renamed["id"] = "m3";
  // The second name has 21 characters, one more than allowed. The last case nests an object inside
  // a filter, where a plain value is expected.
  const Refusal refusals[] = {
      {{{{"id", "x"}, {"name", " "}, {"tab", "manage"}}}, "请填写名称"},
      {{{{"id", "x"}, {"name", "一二三四五六七八九十一二三四五六七八九十一"}, {"tab", "manage"}}},
       "最多 20 个字"},
      {{view, renamed}, "已有同名的常用筛选"},
      {{{{"id", "x"}, {"name", "a"}, {"tab", "elsewhere"}}}, "字段 tab 格式不正确"},
      {{{{"id", "x"}, {"name", "a"}, {"tab", "manage"}, {"filters", {{"a", {{"b", 1}}}}}}},
       "字段 filters 格式不正确"},
  };
  for (const auto& refusal : refusals) {
    // No version is sent, so a refusal here cannot come from a stale list.
    const auto answer = admin.put(path, {{"views", refusal.views}});
    EXPECT_EQ(bodyOf(answer, 400).value("message", ""), refusal.message) << refusal.views.dump();
  }
}

TEST_F(AccountsHttpTest, ExportWritesOneSheetPerGameWithSumsAndNamesAndNoSecrets) {
  auto admin = signedIn("admin.a");
  auto first = form("login-export-1", "180.00");
  first["gameAttributes"] = {{"DX", "王者"}};
  first["recoveryEmployeeId"] = adminId_;
  const auto a = create(admin, first);
  create(admin, form("login-export-2", "20.00"));
  // A number and a time attribute keep their kinds in the workbook.
  {
    // Writes the two definitions straight into the database, so the second game has attributes of
    // other kinds before an account uses them.
    auto connection = app_->database().connect();
    for (const auto& [id, label, control, kind] :
         {std::tuple{"NY", "等级", "number", "number"},
          std::tuple{"TY", "最近登录", "datetime", "datetime"}}) {
      attributes::AttributeDefinition definition;
      definition.id = definition.code = id;
      definition.gameId = gameY_;
      definition.label = label;
      definition.controlType = control;
      definition.valueType = kind;
      definition.sortOrder = 1;
      store::AttributeStore(*connection).insertDefinition(definition);
    }
  }
  auto other = form("login-export-3", "5.00");
  other["gameId"] = gameY_;
  // The time is given with an offset of +08:00 and is expected in the sheet as the same local
  // time, 14:30.
  other["gameAttributes"] = {{"NY", 24}, {"TY", "2026-11-25T14:30:00+08:00"}};
  create(admin, other);

  const auto answer = bodyOf(admin.get(kAccounts + "/export?sortBy=number&sortOrder=asc"));
  EXPECT_EQ(answer.value("mimeType", ""),
            "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet");
  EXPECT_EQ(answer.value("fileName", "").find('/'), std::string::npos);
  // The login is searched for along with the password as a control: finding it shows that the
  // search works, so the absence of the password means something.
  const auto book = readWorkbook(dir_, answer, {kGamePassword, "login-export-1"});
  ASSERT_TRUE(book.is_object()) << "the workbook could not be read";
  EXPECT_EQ(book.at("found"), json({"login-export-1"})) << "the password is never exported";
  // In the catalogue's order: by sort order, then name.
  const auto& sheets = book.at("sheets");
  ASSERT_EQ(sheets.size(), 2u);
  EXPECT_EQ(sheets.at(0).value("name", ""), "乙游戏");
  EXPECT_EQ(sheets.at(1).value("name", ""), "甲游戏");
  const auto& typed = sheets.at(0).at("rows");
  // Finds a value by its column label, with the labels in the fourth row and the first account in
  // the fifth. An unknown label gives null, which fails the comparison.
  const auto at = [&](const char* label) {
    const auto& header = typed.at(3);
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header.at(i) == label) return typed.at(4).at(i);
    }
    return json();
  };
  EXPECT_EQ(at("等级"), 24.0);
  EXPECT_EQ(at("最近登录"), "date:2026-11-25 14:30");
  const auto& sheet = sheets.at(1);
  const auto& rows = sheet.at("rows");
  EXPECT_EQ(sheet.value("frozen", ""), "A2");
  EXPECT_EQ(rows.at(0).at(0), "汇总 · 2 条");
  EXPECT_EQ(rows.at(1).at(0), "账号库存 · 甲游戏");
  EXPECT_EQ(rows.at(2).at(0), "库存明细");
  const json header = {"库存编号", "游戏账号", "账号类型", "区服",     "流转状态", "账号状态",
                       "实名状态", "段位",     "回收价",   "回收客服", "报价",     "更新时间"};
  EXPECT_EQ(rows.at(3), header);
  // An unknown label gives an index past the last column, and at() then throws instead of reading
  // a wrong cell.
  const auto column = [&](const char* label) {
    for (std::size_t i = 0; i < header.size(); ++i) {
      if (header.at(i) == label) return i;
    }
    return header.size();
  };
  // The sums stay numbers; their labels are the cells' number format.
  EXPECT_EQ(rows.at(0).at(column("回收价")), 161.0);
  // The sum of the two selling prices, 180.00 and 20.00; the buying prices above are 80.5 each and
  // make 161.
  EXPECT_EQ(rows.at(0).at(column("报价")), 200.0);
  EXPECT_NE(sheet.at("summaryFormats").dump().find("总回收价"), std::string::npos);
  const auto& row = rows.at(4);
  EXPECT_EQ(row.at(0), a.value("number", ""));
  EXPECT_EQ(row.at(column("游戏账号")), "login-export-1");
  EXPECT_EQ(row.at(column("账号类型")), "官服");
  EXPECT_EQ(row.at(column("流转状态")), "待上架");
  EXPECT_EQ(row.at(column("段位")), "王者");
  EXPECT_EQ(row.at(column("回收价")), 80.5);
  EXPECT_EQ(row.at(column("回收客服")), "admin.a");
  EXPECT_EQ(row.at(column("报价")), 180.0);
  EXPECT_EQ(row.at(column("更新时间")).get<std::string>().rfind("date:", 0), 0u);
  // Four rows of summary, title, section and labels, then the two accounts of this game.
  EXPECT_EQ(rows.size(), 6u);

  // Only the number with "none"; the filter narrows the rows.
  const auto numbers =
      readWorkbook(dir_, bodyOf(admin.get(kAccounts + "/export?fields=none&gameId=" + gameY_)));
  ASSERT_EQ(numbers.at("sheets").size(), 1u);
  EXPECT_EQ(numbers.at("sheets").at(0).at("rows").at(3), json({"库存编号"}));
  EXPECT_EQ(numbers.at("sheets").at(0).at("rows").size(), 5u);
  expectError(admin.get(kAccounts + "/export?fields=password"), 400);

  // Without the cost right the cost column is left out even when asked for; without the export
  // right there is no export.
  testing::seedEmployee(*app_, tenantA_, "exporter", {"account.export"});
  auto exporter = signedIn("exporter");
  const auto plain = readWorkbook(
      dir_, bodyOf(exporter.get(kAccounts + "/export?fields=costPrice,sellingPrice,loginAccount")),
      {"80.5", "login-export"});
  // The columns come in the sheet's own order and not in the order asked for. The cost column
  // disappears without an error, while the login keeps its column and is masked.
  EXPECT_EQ(plain.at("sheets").at(0).at("rows").at(3), json({"库存编号", "游戏账号", "报价"}));
  EXPECT_EQ(plain.at("sheets").at(0).at("rows").at(4).at(1), "***");
  // The whole package was searched, so neither the cost nor the login may remain in a part of the
  // file that the cells do not show.
  EXPECT_EQ(plain.at("found"), json::array());
  auto clerk = signedIn("clerk.a");
  expectError(clerk.get(kAccounts + "/export"), 403);
}

}  // namespace
}  // namespace lx

/*
 * Answers the export route by writing the filtered accounts to a temporary workbook and returning
 * its bytes as base64 in JSON. The handler checks permissions and parameters, then reads the sums
 * per game, which decide the sheets and fill their top rows before any account is read. Accounts
 * then arrive in chunks, and each is appended to the sheet of its game. Widths, sums, headers and
 * cells all walk the same list of chosen columns, which keeps them aligned. The workbook must be
 * closed before the file is read, and the temporary directory must outlive both.
 */
#include "game_accounts/account_export.h"

#include <stdlib.h>  // NOLINT(modernize-deprecated-headers): mkdtemp
#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "app/route_binding.h"
#include "auth/permissions.h"
#include "auth/request_context.h"
#include "common/base64url.h"
#include "common/text.h"
#include "common/utc_time.h"
#include "game_accounts/account.h"
#include "game_accounts/account_list.h"
#include "game_accounts/account_reader.h"
#include "game_accounts/display_texts.h"
#include "http/api_error.h"
#include "store/game_account_store.h"
#include "store/sqlite_database.h"

namespace lx::game_accounts {

namespace {

using nlohmann::json;
using Kind = ExportKind;

// The order here is the order in the workbook, whatever order the request uses. A new key also
// needs a branch in addRow, or its cells stay blank, and a new sum label needs its own case in
// addSheet, where keys other than the cost and asking price take the sale price sum.
constexpr std::array<ExportColumn, 17> kColumns = {{
    {"loginAccount", "游戏账号", Kind::Text, true, ""},
    {"uid", "UID", Kind::Text, false, ""},
    {"accountTypeName", "账号类型", Kind::Text, true, ""},
    {"serverName", "区服", Kind::Text, true, ""},
    {"status", "流转状态", Kind::Text, true, ""},
    {"accountStatus", "账号状态", Kind::Text, true, ""},
    {"realNameStatus", "实名状态", Kind::Text, true, ""},
    {"tagIds", "账号标签", Kind::Text, false, ""},
    {"gameAttributes", "游戏属性", Kind::Attributes, true, ""},
    {"costPrice", "回收价", Kind::Money, true, "总回收价"},
    {"acquiredAt", "收号时间", Kind::Time, false, ""},
    {"recoveryChannelId", "收号渠道", Kind::Text, false, ""},
    {"recoveryEmployeeId", "回收客服", Kind::Text, true, ""},
    {"sellingPrice", "报价", Kind::Money, true, "总报价"},
    {"salePrice", "出售价", Kind::Money, false, "总出售价"},
    {"soldAt", "出售时间", Kind::Time, false, ""},
    {"updatedAt", "更新时间", Kind::Time, true, ""},
}};

constexpr std::string_view kMimeType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";
// Times are shown on the clock of the reader's machine when it says which, else Beijing time.
constexpr int kDefaultUtcOffsetMinutes = 8 * 60;
constexpr std::int64_t kMaxUtcOffsetMinutes = std::int64_t{14} * 60;
// Rows count from zero: 0 is the summary, 1 the title, 2 the section, 3 the header, and accounts
// start at 4, which Excel shows as row 5.
constexpr int kHeaderRow = 3;
// The number of accounts held in memory before their rows are written.
constexpr std::size_t kChunk = 500;
// A cell holds at most 32 767 characters; longer texts are cut well before.
constexpr std::size_t kMaxCellBytes = 30'000;

// Removes the directory and what is in it when the export ends, whatever the outcome.
struct TemporaryDirectory {
  std::filesystem::path path;
  TemporaryDirectory() {
    // mkdtemp replaces the six X characters in place, so it needs a writable buffer, and that
    // buffer then holds the real path.
    auto pattern = (std::filesystem::temp_directory_path() / "lx-export-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    path = pattern;
  }
  ~TemporaryDirectory() {
    // With an error code remove_all does not throw on a file system error; an exception leaving a
    // destructor would end the program.
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  // A copy would remove the same directory a second time, possibly while it is still in use.
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
};

// Text as a cell takes it: control characters (other than tab and line breaks) dropped, cut at
// a character boundary below the cell limit.
std::string cellText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Where char is signed, the bytes of a multi-byte character are negative and would pass for
    // control characters without this cast.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') continue;
    if (byte == 0x7f) continue;
    out.push_back(c);
  }
  if (out.size() > kMaxCellBytes) {
    // If a three-byte character starts at 29,999, byte 30,000 is a continuation byte; the cut
    // steps back to 29,999 and the whole character goes.
    std::size_t cut = kMaxCellBytes;
    while (cut > 0 && (static_cast<unsigned char>(out[cut]) & 0xC0) == 0x80) --cut;
    out.resize(cut);
  }
  return out;
}

// A sheet name Excel accepts: without []:*?/\ and leading or trailing apostrophes, at most 31
// characters, unique without regard to case among the names given so far.
std::string sheetName(std::string_view gameName, std::set<std::string>& taken) {
  std::string base;
  for (const char c : cellText(gameName)) {
    // Tabs and line breaks are listed too because cellText lets them through.
    if (std::string_view("[]:*?/\\\t\r\n").find(c) == std::string_view::npos) base.push_back(c);
  }
  while (!base.empty() && base.front() == '\'') base.erase(base.begin());
  while (!base.empty() && base.back() == '\'') base.pop_back();
  if (base.empty()) base = "未命名游戏";
  // Counts characters, not bytes: only bytes that start a character raise the count. With a limit
  // of 31 the text is cut where the 32nd character starts, so no character is split.
  const auto cutTo = [](std::string text, std::size_t characters) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80 && count++ == characters) {
        text.resize(i);
        break;
      }
    }
    return text;
  };
  const auto lower = [](std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
  };
  // A second game called "ABC" becomes "ABC (2)", a third "ABC (3)". The base is cut again to make
  // room: a four-character suffix leaves 27 of the 31. The suffix is plain ASCII, so its byte size
  // is its character count.
  auto name = cutTo(base, 31);
  for (int n = 2; taken.contains(lower(name)); ++n) {
    const auto suffix = " (" + std::to_string(n) + ")";
    name = cutTo(base, 31 - suffix.size()) + suffix;
  }
  // The set holds lower-case names, and the lookup above must use the same form.
  taken.insert(lower(name));
  return name;
}

// The text must already be known to parse, because the result is used without a check; the caller
// in addRow tests it first. With an offset of 480 minutes, 20:30 UTC becomes 04:30 of the next
// day.
lxw_datetime localTime(std::string_view utc, int offsetMinutes) {
  const auto parsed = parseUtc(utc);
  const auto local = *parsed + std::chrono::minutes(offsetMinutes);
  // Rounding down, not toward zero, keeps the time of day between 0 and 24 hours even for moments
  // before 1970.
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss clock(std::chrono::floor<std::chrono::seconds>(local - day));
  return {static_cast<int>(date.year()),
          static_cast<int>(static_cast<unsigned>(date.month())),
          static_cast<int>(static_cast<unsigned>(date.day())),
          static_cast<int>(clock.hours().count()),
          static_cast<int>(clock.minutes().count()),
          static_cast<double>(clock.seconds().count())};
}

// A number attribute's value as a number: a JSON number, or text that is one number alone.
std::optional<double> numberOf(const json& value) {
  if (value.is_number()) return value.get<double>();
  if (!value.is_string()) return std::nullopt;
  const auto& text = value.get_ref<const std::string&>();
  // strtod skips leading white space by itself, so such text is turned away here.
  if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) != 0) {
    return std::nullopt;
  }
  char* end = nullptr;
  const double number = std::strtod(text.c_str(), &end);
  // The whole text must be consumed, so "12a" and "12 " are not numbers. The finite check drops
  // "nan", "inf" and values that overflow, such as "1e999".
  if (end != text.c_str() + text.size() || !std::isfinite(number)) return std::nullopt;
  return number;
}

// An absent or empty parameter means the default. Both limits are accepted, -840 and 840 minutes,
// and the range check is what makes the narrowing to int lossless.
int utcOffsetOf(const http::Request& request) {
  const auto text = request.query("utcOffsetMinutes");
  if (!text || text->empty()) return kDefaultUtcOffsetMinutes;
  const auto minutes = wholeNumber(*text);
  if (!minutes || *minutes < -kMaxUtcOffsetMinutes || *minutes > kMaxUtcOffsetMinutes) {
    throw http::ApiError::validation("时区偏移不正确");
  }
  return static_cast<int>(*minutes);
}

// The workbook being written: one sheet per game, made when the export starts.
class InventoryWorkbook {
 public:
  // The formats made here belong to the workbook and are released with it, so the class keeps
  // plain pointers to them.
  InventoryWorkbook(const std::filesystem::path& file, const std::filesystem::path& scratch,
                    std::vector<const ExportColumn*> columns, int utcOffsetMinutes)
      : columns_(std::move(columns)), utcOffset_(utcOffsetMinutes) {
    lxw_workbook_options options{};
    // In this mode the library keeps only the current row of a sheet and writes it out when a
    // later row begins. Each sheet must therefore be filled from top to bottom; going back to an
    // earlier row has no effect.
    options.constant_memory = LXW_TRUE;
    // The option takes a pointer to writable characters, so the path is kept in a member string.
    // The library's own temporary files then land in the directory that is removed at the end.
    scratch_ = scratch.string();
    options.tmpdir = scratch_.data();
    book_ = workbook_new_opt(file.c_str(), &options);
    if (book_ == nullptr) throw std::runtime_error("workbook_new_opt failed");
    bold_ = workbook_add_format(book_);
    format_set_bold(bold_);
    title_ = workbook_add_format(book_);
    format_set_bold(title_);
    format_set_font_size(title_, 14);
    header_ = workbook_add_format(book_);
    format_set_bold(header_);
    format_set_bg_color(header_, 0xEEF2F7);
    format_set_border(header_, LXW_BORDER_THIN);
    money_ = workbook_add_format(book_);
    format_set_num_format(money_, "#,##0.00");
    time_ = workbook_add_format(book_);
    format_set_num_format(time_, "yyyy-mm-dd hh:mm");
  }
  ~InventoryWorkbook() {
    // Reached with an open book only when an exception skipped close(); the status is dropped
    // because a destructor has no way to report it.
    if (book_ != nullptr) workbook_close(book_);
  }
  InventoryWorkbook(const InventoryWorkbook&) = delete;
  InventoryWorkbook& operator=(const InventoryWorkbook&) = delete;

  // A game's sheet with its summary, title, section and header rows.
  void addSheet(const store::GameSums& sums, const std::string& gameName, GameDesign design) {
    // Sheets are keyed by game id, so two games with the same name still get a sheet each.
    auto& sheet = sheets_[sums.gameId];
    sheet.name = sheetName(gameName, sheetNames_);
    sheet.sheet = workbook_add_worksheet(book_, sheet.name.c_str());
    if (sheet.sheet == nullptr) throw std::runtime_error("workbook_add_worksheet failed");
    for (auto& definition : design.definitions) {
      // Disabled and image attributes get no column. The three lists are filled together and share
      // one index.
      if (definition.enabled && definition.valueType != "image") {
        sheet.attributes.push_back(definition.id);
        sheet.labels.push_back(definition.label);
        sheet.kinds.push_back(definition.valueType);
      }
    }
    // Moved only after the loop above has read the definitions; addRow needs the design later for
    // display texts.
    sheet.design = std::move(design);
    auto* ws = sheet.sheet;
    // Column widths first: constant-memory sheets take them only before the first row.
    worksheet_set_column(ws, 0, 0, 12, nullptr);
    // Column 0 is the inventory number, so the chosen columns start at 1.
    lxw_col_t column = 1;
    for (const auto* field : columns_) {
      // Attributes take one column per definition, the others one each. With server, three
      // attributes and cost chosen, server is column 1, the attributes are 2 to 4 and cost is 5.
      const auto span = field->kind == Kind::Attributes ? sheet.attributes.size() : 1;
      const double width = field->kind == Kind::Money ? 16 : field->kind == Kind::Time ? 17 : 14;
      // A game without attribute columns would otherwise pass a range that ends before it starts.
      if (span > 0) {
        worksheet_set_column(ws, column, static_cast<lxw_col_t>(column + span - 1), width, nullptr);
      }
      column = static_cast<lxw_col_t>(column + span);
    }
    worksheet_freeze_panes(ws, 1, 0);

    const auto summary = "汇总 · " + std::to_string(sums.count) + " 条";
    worksheet_write_string(ws, 0, 0, summary.c_str(), bold_);
    column = 1;
    for (const auto* field : columns_) {
      if (!field->sumLabel.empty()) {
        const auto cents = field->key == "costPrice"      ? sums.costPrice
                           : field->key == "sellingPrice" ? sums.sellingPrice
                                                          : sums.salePrice;
        // The label is part of the number's format, so that the cell keeps the number.
        const auto pattern = "\"" + std::string(field->sumLabel) + " ¥\"#,##0.00";
        // Each sum needs a format of its own because its label is in the pattern. A sum of 123456
        // cents is stored as 1234.56 and shown as "总报价 ¥1,234.56".
        auto* format = workbook_add_format(book_);
        format_set_bold(format);
        format_set_num_format(format, pattern.c_str());
        worksheet_write_number(ws, 0, column, static_cast<double>(cents) / 100.0, format);
      }
      column = static_cast<lxw_col_t>(
          column + (field->kind == Kind::Attributes ? sheet.attributes.size() : 1));
    }
    const auto title = "账号库存 · " + cellText(gameName);
    worksheet_write_string(ws, 1, 0, title.c_str(), title_);
    worksheet_write_string(ws, 2, 0, "库存明细", bold_);
    worksheet_write_string(ws, kHeaderRow, 0, "库存编号", header_);
    column = 1;
    for (const auto* field : columns_) {
      if (field->kind == Kind::Attributes) {
        for (const auto& label : sheet.labels) {
          worksheet_write_string(ws, kHeaderRow, column++, cellText(label).c_str(), header_);
        }
      } else {
        worksheet_write_string(ws, kHeaderRow, column++, std::string(field->label).c_str(),
                               header_);
      }
    }
    sheet.nextRow = kHeaderRow + 1;
  }

  // One account's row on its game's sheet.
  void addRow(const GameAccount& account, const Visibility& visibility, DisplayNames& names) {
    const auto found = sheets_.find(account.gameId);
    if (found == sheets_.end()) return;  // a game that came with a write after the sums
    auto& sheet = found->second;
    auto* ws = sheet.sheet;
    // Every sheet counts its own rows, so accounts of different games may arrive interleaved while
    // each sheet still grows downward.
    const auto row = sheet.nextRow++;
    // Empty text, an unset amount and an unreadable time leave the cell unwritten; the column
    // counter moves on regardless.
    const auto text = [&](lxw_col_t column, std::string_view value) {
      if (!value.empty()) worksheet_write_string(ws, row, column, cellText(value).c_str(), nullptr);
    };
    const auto money = [&](lxw_col_t column, const std::optional<std::int64_t>& cents) {
      if (cents)
        worksheet_write_number(ws, row, column, static_cast<double>(*cents) / 100.0, money_);
    };
    const auto time = [&](lxw_col_t column, const std::optional<std::string>& utc) {
      // This check is what allows localTime to use the parsed value directly.
      if (!utc || !parseUtc(*utc)) return;
      auto value = localTime(*utc, utcOffset_);
      worksheet_write_datetime(ws, row, column, &value, time_);
    };
    text(0, account.number);
    lxw_col_t column = 1;
    for (const auto* field : columns_) {
      const auto& key = field->key;
      if (field->kind == Kind::Attributes) {
        for (std::size_t i = 0; i < sheet.attributes.size(); ++i) {
          const auto& id = sheet.attributes[i];
          const auto value = account.gameAttributes.find(id);
          if (value != account.gameAttributes.end() && !value->is_null()) {
            // Numbers and times keep their kind; everything else is its display text.
            const auto& kind = sheet.kinds[i];
            // A number attribute that does not hold a clean number, such as "about 5", drops
            // through to its display text, and so does a datetime that does not parse.
            if (const auto number = kind == "number" ? numberOf(*value) : std::nullopt) {
              worksheet_write_number(ws, row, column, *number, nullptr);
            } else if (kind == "datetime" && value->is_string() &&
                       parseUtc(value->get_ref<const std::string&>())) {
              time(column, value->get<std::string>());
            } else {
              text(column, sheet.design.displayText(id, *value));
            }
          }
          // Also advances for a missing or null attribute, or the later values would slide under
          // the wrong headers.
          ++column;
        }
        // The loop has already moved past all attribute columns; the shared increment at the end
        // would add one too many.
        continue;
      }
      if (key == "loginAccount") {
        // A login the reader may not see is replaced by a fixed text, so the cell does not look
        // empty.
        text(column, visibility.showsLogin(account) ? account.loginAccount : kHiddenLogin);
      } else if (key == "uid") {
        text(column, account.uid);
      } else if (key == "accountTypeName") {
        text(column, account.accountTypeName);
      } else if (key == "serverName") {
        text(column, account.serverName);
      } else if (key == "status") {
        text(column, saleStatusText(account.status));
      } else if (key == "accountStatus") {
        text(column, healthText(account.health));
      } else if (key == "realNameStatus") {
        text(column, account.realNameStatus);
      } else if (key == "tagIds") {
        std::string joined;
        for (const auto& tag : account.tagIds) {
          if (!joined.empty()) joined += "、";
          joined += names.dictionaryItem(tag);
        }
        text(column, joined);
      } else if (key == "costPrice") {
        money(column, account.costPrice);
      } else if (key == "acquiredAt") {
        time(column, account.acquiredAt);
      } else if (key == "recoveryChannelId") {
        if (!account.recoveryChannelId.empty()) {
          text(column, names.dictionaryItem(account.recoveryChannelId));
        }
      } else if (key == "recoveryEmployeeId") {
        text(column, names.user(account.recoveryEmployeeId));
      } else if (key == "sellingPrice") {
        money(column, account.sellingPrice);
      } else if (key == "salePrice") {
        // An account without a sale leaves both the sale price and the sale time blank.
        money(column, account.sale ? account.sale->salePrice : std::nullopt);
      } else if (key == "soldAt") {
        time(column, account.sale ? account.sale->soldAt : std::nullopt);
      } else if (key == "updatedAt") {
        time(column, account.updatedAt);
      }
      ++column;
    }
  }

  // Writes the file; the workbook is finished afterwards.
  void close() {
    // The library frees the workbook even when closing fails. The pointer is cleared before the
    // status is checked, so that the destructor does not close it again after the throw.
    const auto status = workbook_close(book_);
    book_ = nullptr;
    if (status != LXW_NO_ERROR) {
      throw std::runtime_error(std::string("workbook_close: ") + lxw_strerror(status));
    }
  }

 private:
  // What addSheet works out once per game and addRow reuses for each account.
  struct Sheet {
    std::string name;
    lxw_worksheet* sheet = nullptr;
    GameDesign design;
    std::vector<std::string> attributes;  // definition ids, in the design's order
    std::vector<std::string> labels;
    std::vector<std::string> kinds;  // value types, as `attributes`
    lxw_row_t nextRow = 0;
  };

  std::vector<const ExportColumn*> columns_;
  int utcOffset_;
  std::string scratch_;
  lxw_workbook* book_ = nullptr;
  lxw_format* bold_ = nullptr;
  lxw_format* title_ = nullptr;
  lxw_format* header_ = nullptr;
  lxw_format* money_ = nullptr;
  lxw_format* time_ = nullptr;
  std::map<std::string, Sheet> sheets_;
  // Lower-case names already given, used by sheetName to keep them unique.
  std::set<std::string> sheetNames_;
};

std::string fileBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Uses the same offset as the cells: at 20:05 UTC with 480 minutes the name carries the next day's
// date and 0405. The stamp takes 13 characters for a four-digit year.
std::string fileNameAt(std::chrono::system_clock::time_point now, int offsetMinutes) {
  const auto local =
      std::chrono::floor<std::chrono::minutes>(now) + std::chrono::minutes(offsetMinutes);
  const auto day = std::chrono::floor<std::chrono::days>(local);
  const std::chrono::year_month_day date(day);
  const std::chrono::hh_mm_ss clock(local - day);
  std::array<char, 32> stamp{};
  std::snprintf(stamp.data(), stamp.size(), "%04d%02u%02u-%02ld%02ld",
                static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                static_cast<unsigned>(date.day()), static_cast<long>(clock.hours().count()),
                static_cast<long>(clock.minutes().count()));
  return "账号库存-" + std::string(stamp.data()) + ".xlsx";
}

http::Reply exportAccounts(http::Request& request, Services& services) {
  const auto& access = auth::requireTenant(request);
  auth::require(request, "account.view");
  auth::require(request, "account.export");
  // The recovery view asks for a third permission on top of the two above.
  if (request.query("view") == "recovery") auth::require(request, "account.recovery-view");
  const auto visibility = visibilityOf(access);
  // Columns and offset are checked before a connection is opened, so a malformed request costs no
  // database work.
  const auto columns = exportColumns(request.query("fields"), visibility.cost);
  const auto offset = utcOffsetOf(request);

  auto connection = services.database.connect();
  const store::UnmappedReads unmapped(*connection);
  // Sums, designs and accounts are all read inside this one transaction.
  store::Transaction snapshot(*connection, store::TransactionMode::Read);
  store::GameAccountStore store(*connection, access.tenant->id);
  const auto query =
      readAccountList(request, store, visibility, formatDay(dayOf(services.clock())));
  // Read before the accounts because the summary is the first row of each sheet and cannot be
  // filled in later. The counts also serve the limit check, so an oversized export is refused
  // before any file is made; exactly 100,000 accounts still pass.
  auto sums = store.sumsByGame(query.filter);
  std::int64_t total = 0;
  for (const auto& game : sums) total += game.count;
  if (total > kExportRowLimit) {
    throw http::ApiError(422, "EXPORT_TOO_LARGE",
                         "当前筛选共 " + std::to_string(total) + " 条账号，超过单次导出上限 " +
                             std::to_string(kExportRowLimit) + " 条，请缩小筛选范围后分批导出");
  }

  // Declared outside the block below, so the directory is still there when the workbook closes and
  // when the file is read back.
  const TemporaryDirectory scratch;
  const auto file = scratch.path / "export.xlsx";
  {
    InventoryWorkbook book(file, scratch.path, columns, offset);
    // When nothing matches, one sheet with the summary and header rows is still written, without
    // attribute columns.
    if (sums.empty()) {
      book.addSheet({}, "账号库存", {});
    }
    for (const auto& game : sums) {
      book.addSheet(game, game.gameName, GameDesign::load(*connection, game.gameId));
    }
    DisplayNames names(*connection, access.tenant->id);
    std::vector<GameAccount> chunk;
    chunk.reserve(kChunk);
    // Orders are read for the whole chunk in one call, ahead of addRow, which uses the sale of
    // each account.
    const auto flush = [&] {
      store.readOrders(chunk);
      for (const auto& account : chunk) book.addRow(account, visibility, names);
      chunk.clear();
    };
    store.visit(query.filter, query.order, [&](GameAccount&& account) {
      chunk.push_back(std::move(account));
      if (chunk.size() == kChunk) flush();
    });
    // Writes the remainder: 1,200 accounts give two full chunks in the visit and 200 here.
    flush();
    // The last read is done, so the transaction ends before the workbook is assembled.
    snapshot.commit();
    // Called explicitly because only this path turns a failed write into an error; the destructor
    // would ignore it and a broken file could be sent.
    book.close();
  }
  const json answer = {{"data", base64Encode(fileBytes(file))},
                       {"mimeType", kMimeType},
                       {"fileName", fileNameAt(services.clock(), offset)}};
  return http::Reply::json(answer);
}

}  // namespace

std::vector<const ExportColumn*> exportColumns(const std::optional<std::string>& fields,
                                               bool cost) {
  std::set<std::string, std::less<>> wanted;
  const auto text = fields ? trimmed(*fields) : std::string();
  // Blank text counts as absent, so "fields=" gives the default columns; leaving out every
  // optional column takes the word "none".
  const bool defaults = text.empty();
  // " sellingPrice, uid,,uid" is read as two keys: spaces are trimmed, empty entries skipped and
  // repeats merged by the set. The result is uid, then sellingPrice, as in the table.
  if (!defaults && text != "none") {
    std::stringstream list(text);
    for (std::string key; std::getline(list, key, ',');) {
      key = trimmed(key);
      if (key.empty()) continue;
      const auto known =
          std::find_if(kColumns.begin(), kColumns.end(),
                       [&](const ExportColumn& column) { return column.key == key; });
      if (known == kColumns.end()) {
        throw http::ApiError::validation("导出列「" + cellText(key).substr(0, 64) + "」不存在");
      }
      wanted.insert(key);
    }
  }
  std::vector<const ExportColumn*> chosen;
  for (const auto& column : kColumns) {
    // Comes before both ways of choosing, so the cost is left out by default and when named;
    // naming it is not an error. Its sum goes too, since the summary row walks the chosen columns.
    if (column.key == "costPrice" && !cost) continue;
    if (defaults ? column.byDefault : wanted.contains(column.key)) chosen.push_back(&column);
  }
  // The pointers refer to the static table and stay valid for the life of the program.
  return chosen;
}

void registerAccountExportRoutes(http::Router& router, Services& services) {
  router.get("/api/v1/game-accounts/export", withServices(services, exportAccounts));
}

}  // namespace lx::game_accounts

/*
 * Pins the conversions between decimal money text and a signed 64-bit count of cents. Each table
 * drives one loop, and the formatting table is also parsed back, so the two functions must stay
 * inverse on its rows.
 */
#include <gtest/gtest.h>

#include <limits>

#include "common/money.h"

namespace lx {
namespace {

TEST(MoneyTest, ParsesDecimalYuanIntoCents) {
  // A single decimal digit counts tens of cents, so "100.5" gives 10050. The negative end reaches
  // one cent further than the positive one, so negating a parsed positive amount cannot produce
  // the last row.
  const std::vector<std::pair<std::string, std::int64_t>> cases = {
      {"100.00", 10000},
      {"100", 10000},
      {"100.5", 10050},
      {"0.01", 1},
      {"-3.20", -320},
      {"-0.05", -5},
      {"0", 0},
      {"007.10", 710},
      {"92233720368547758.07", std::numeric_limits<std::int64_t>::max()},
      {"-92233720368547758.08", std::numeric_limits<std::int64_t>::min()},
  };
  for (const auto& [text, cents] : cases) {
    EXPECT_EQ(parseMoney(text), cents) << text;
  }
}

TEST(MoneyTest, RefusesAnythingButPlainDecimals) {
  for (const char* text :
       {"", "-", ".5", "5.", "1.234", "1e3", " 1", "1 ", "+1", "1,00", "--1", "1.-5", "0x10", "１",
        "92233720368547758.08", "-92233720368547758.09", "99999999999999999999"}) {
    EXPECT_EQ(parseMoney(text), std::nullopt) << text;
  }
}

TEST(MoneyTest, FormatsCentsWithTwoDecimals) {
  const std::vector<std::pair<std::int64_t, std::string>> cases = {
      {10000, "100.00"}, {1, "0.01"},
      {-5, "-0.05"},     {0, "0.00"},
      {-320, "-3.20"},   {std::numeric_limits<std::int64_t>::min(), "-92233720368547758.08"},
  };
  for (const auto& [cents, text] : cases) {
    EXPECT_EQ(formatMoney(cents), text) << cents;
    EXPECT_EQ(parseMoney(text), cents) << text;
  }
}

}  // namespace
}  // namespace lx

// The store's rules that stand alone: the quote from an account price, the pasted cURL read as
// text, the masked login account.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_accounts/curl_import.h"
#include "channel_accounts/distribution.h"
#include "channel_accounts/store_records.h"
#include "http/api_error.h"

namespace lx::channel_accounts {
namespace {

TEST(StoreQuote, RatioMarkupAndRangesAtTheirBorders) {
  Distribution d;
  d.ratio = 120;
  d.markupCents = 500;
  d.priceRanges = {{0, 10000, 110, -200}, {10000, 50000, 100, 0}, {50000, std::nullopt, 95, 1000}};
  struct Case {
    std::int64_t price;
    std::int64_t quote;
  };
  for (const auto& [price, quote] :
       std::vector<Case>{{0, 0},          // 0 × 110 % − 2 yuan: never below zero
                         {9999, 10799},   // 99.99 × 1.1 = 109.989 → 109.99, − 2
                         {10000, 10000},  // the border belongs to the next range
                         {49999, 49999},
                         {50000, 48500},  // open upper range
                         {1000000, 951000},
                         {333, 166}}) {  // 3.33 × 1.1 = 3.663 → 3.66, − 2
    EXPECT_EQ(storeQuote(price, d), quote) << price;
  }
  d.priceRanges.clear();
  EXPECT_EQ(storeQuote(10001, d), 12501);  // 100.01 × 1.2 = 120.012 → 120.01, + 5
  d.markupCents = -100000;
  EXPECT_EQ(storeQuote(10000, d), 0);
}

TEST(StoreDistribution, SettingsOutOfTheirRulesAreRefusedWithTheFieldsMessage) {
  struct Case {
    const char* json;
    const char* message;
  };
  for (const auto& [text, message] : std::vector<Case>{
           {R"({"ratio": 0})", "默认比例最小 1"},
           {R"({"intervalSeconds": 601})", "操作间隔最大 600"},
           {R"({"listDelayMinutes": 1.5})", "上架延迟须为整数"},
           {R"({"markup": "1.234"})", "默认固定加价须为金额，最多两位小数，可为负数"},
           {R"({"markup": "123456789"})", "默认固定加价须为金额，最多两位小数，可为负数"},
           {R"({"renovateWindows": []})", "翻新时段至少一段"},
           {R"({"renovateWindows": [{"start": "22:00", "end": "09:00"}]})",
            "翻新时段第 1 段结束时间须晚于开始时间"},
           {R"({"renovateWindows": [{"start": "9:00", "end": "10:00"}]})",
            "翻新时段第 1 段格式为 HH:MM"},
           {R"({"priceRanges": [{"min": "10", "max": "10", "ratio": 100}]})",
            "区间价格第 1 行最大价格须大于最小价格"},
           {R"({"priceRanges": [{"min": "-1", "ratio": 100}]})",
            "区间价格第 1 行最小价格须为金额，最多两位小数"},
       }) {
    try {
      distributionFrom(nlohmann::json::parse(text));
      ADD_FAILURE() << text << " was taken";
    } catch (const http::ApiError& error) {
      EXPECT_EQ(error.message(), message) << text;
    }
  }
  const auto kept = distributionFrom(nlohmann::json::parse(
      R"({"markup": "-3.5", "priceRanges": [{"min": "0", "max": "", "ratio": 90, "markup": "1"}]})"));
  EXPECT_EQ(kept.markupCents, -350);
  EXPECT_FALSE(kept.priceRanges.at(0).maxCents.has_value());
  EXPECT_EQ(toJson(kept).at("markup"), "-3.50");
}

TEST(PastedCurl, ReadAsTextWithOnlyTheSignInHeadersOfThePlatformsHost) {
  const std::string base = "https://seller.example.com/api";
  struct Case {
    std::string curl;
    std::string cookie;  // the Cookie header kept; empty: refused
  };
  for (const auto& [curl, cookie] : std::vector<Case>{
           // As a browser copies it on Linux: single quotes and continued lines.
           {"curl 'https://seller.example.com/api/me' \\\n  -H 'Accept: */*' \\\n"
            "  -H 'Cookie: px_session=abc; theme=dark' \\\n  --compressed",
            "px_session=abc; theme=dark"},
           // Double quotes, -b and --cookie add up; the default port named or not.
           {"curl \"https://SELLER.example.com:443/x\" -b \"a=1\" --cookie 'b=2'", "a=1; b=2"},
           // $'…' quoting and a glued -H.
           {"curl $'https://seller.example.com/x' -H$'Cookie: s=\\'q\\''", "s='q'"},
           // Shell syntax is kept as text, never run.
           {"curl 'https://seller.example.com/x' -H \"Cookie: s=$(rm -rf /)`id`\"",
            "s=$(rm -rf /)`id`"},
           {"curl --url https://seller.example.com/x -H 'cookie: lower=1' -X GET", "lower=1"},
           // Another host, a plain-http copy, a look-alike host, a user in the address.
           {"curl 'https://evil.example.net/x' -H 'Cookie: s=1'", ""},
           {"curl 'http://seller.example.com/x' -H 'Cookie: s=1'", ""},
           {"curl 'https://seller.example.com.evil.net/x' -H 'Cookie: s=1'", ""},
           {"curl 'https://seller.example.com@evil.net/x' -H 'Cookie: s=1'", ""},
           // Not a curl command, an unclosed quote, no sign-in, a cookie file.
           {"wget 'https://seller.example.com/x'", ""},
           {"curl 'https://seller.example.com/x -H 'Cookie: s=1'", ""},
           {"curl 'https://seller.example.com/x' -H 'Accept: */*'", ""},
           {"curl 'https://seller.example.com/x' -b cookies.txt", ""},
       }) {
    try {
      const auto headers =
          sessionHeadersFrom(parseCurl(curl), base, {"X-Pz-Token", "Cookie"}, "螃蟹");
      ASSERT_EQ(headers.size(), 1U) << curl;
      EXPECT_EQ(headers.front().first, "Cookie");
      EXPECT_EQ(headers.front().second, cookie) << curl;
    } catch (const http::ApiError& error) {
      EXPECT_EQ(error.status(), 400);
      EXPECT_TRUE(cookie.empty()) << curl << ": " << error.message();
    }
  }
  EXPECT_THROW(
      parseCurl("curl 'https://seller.example.com/x' " + std::string(kMaxCurlCharacters, ' ')),
      http::ApiError);
}

TEST(StoreLoginAccount, MaskedByItsLength) {
  EXPECT_EQ(maskedAccount("13812345678"), "13****78");
  EXPECT_EQ(maskedAccount("seller-account-2026"), "sel****2026");
  EXPECT_EQ(maskedAccount("演示卖家账号一"), "演****一");
  EXPECT_EQ(maskedAccount("ab"), "****");
  EXPECT_EQ(maskedAccount(""), "");
}

}  // namespace
}  // namespace lx::channel_accounts

/*
 * Checks parseRegistration in both directions. A table of bodies, each copied from one valid form
 * and then broken, must be refused with status 400 and an exact message, while the valid form must
 * be accepted with its company name trimmed. The bodies go straight to the parser, so no server or
 * store takes part.
 */
#include <gtest/gtest.h>

#include "http/api_error.h"
#include "tenants/registration.h"

namespace lx::tenants {
namespace {

using nlohmann::json;

// The count is of pieces, not bytes: repeat("密", 30) is 30 characters but 90 bytes, as each takes
// three in UTF-8.
std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

TEST(RegistrationTest, FirstBrokenFieldGivesItsMessage) {
  const json valid = {{"companyName", " 星辰游戏 "},
                      {"contactName", "张三"},
                      {"phone", "13800138000"},
                      {"username", "Star.01"},
                      {"password", "secret-123"}};
  auto with = [&](const char* member, json value) {
    json body = valid;
    body[member] = std::move(value);
    return body;
  };
  // Phone and username are both wrong here, and the phone message is expected, so the parser must
  // stop at the first broken field.
  json twoBroken = with("phone", "1");
  twoBroken["username"] = "1x";
  const struct {
    std::string name;
    json body;
    std::string message;
  } cases[] = {
      {"company missing", with("companyName", "  "), "请输入公司名称"},
      {"company of 51 characters", with("companyName", repeat("星", 51)), "公司名称最多 50 字"},
      {"contact missing", with("contactName", nullptr), "请输入联系人"},
      {"contact of 21 characters", with("contactName", repeat("张", 21)), "联系人最多 20 字"},
      {"phone with 2 as second digit", with("phone", "12800138000"), "请输入 11 位手机号"},
      {"phone of 10 digits", with("phone", "1380013800"), "请输入 11 位手机号"},
      {"user name starting with a digit", with("username", "1star"),
       "4–32 位，字母开头，可含字母、数字和 . _ -"},
      {"password of 7 characters", with("password", "secret1"), "密码至少 8 位"},
      {"password of 73 characters", with("password", repeat("a", 73)), "密码最多 72 位"},
      {"password of 30 Chinese characters (90 bytes)", with("password", repeat("密", 30)),
       "密码需为 8–72 字节"},
      {"two fields broken: the first in form order", twoBroken, "请输入 11 位手机号"},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    try {
      (void)parseRegistration(test.body);
      ADD_FAILURE() << "accepted";
    } catch (const http::ApiError& error) {
      EXPECT_EQ(error.status(), 400);
      EXPECT_EQ(error.message(), test.message);
    }
  }

  const Registration form = parseRegistration(valid);
  EXPECT_EQ(form.companyName, "星辰游戏");  // trimmed
  EXPECT_EQ(form.username, "Star.01");
  // 24 characters of three bytes are 72 bytes, exactly the upper limit, and must still pass.
  EXPECT_EQ(parseRegistration(with("password", repeat("密", 24))).password, repeat("密", 24));
}

}  // namespace
}  // namespace lx::tenants

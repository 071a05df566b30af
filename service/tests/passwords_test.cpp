/*
 * Checks the credential rules: password length, hashing and verifying, and the form of user names.
 * The hashing test passes one stored hash through several verify calls, the last by a hasher built
 * with another cost.
 */
#include <gtest/gtest.h>

#include "auth/credential_rules.h"
#include "auth/passwords.h"

namespace lx::auth {
namespace {

std::string repeat(std::string_view piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

// 密 takes three bytes in UTF-8, so 24 of them make 72 and pass, while 25 make 75 and fail. The
// bounds are 8 and 72 bytes, both included.
TEST(PasswordsTest, LengthCountsUtf8Bytes) {
  const struct {
    std::string name;
    std::string password;
    bool valid;
  } cases[] = {
      {"24 Chinese characters are 72 bytes", repeat("密", 24), true},
      {"25 Chinese characters are 75 bytes", repeat("密", 25), false},
      {"3 Chinese characters are 9 bytes", repeat("密", 3), true},
      {"7 ASCII characters", "abcdefg", false},
      {"8 ASCII characters", "abcdefgh", true},
      {"72 ASCII characters", repeat("a", 72), true},
      {"73 ASCII characters", repeat("a", 73), false},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(passwordLengthValid(test.password), test.valid);
  }
}

TEST(PasswordsTest, Argon2idHashesVerifyOnlyTheirOwnPassword) {
  const PasswordHasher hasher(PasswordCost::testsOnly());
  const std::string hash = hasher.hash("密码-pass-1234");
  // Searching backwards from position 0 can match at the start alone, which makes this a prefix
  // test.
  EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
  EXPECT_TRUE(hasher.verify(hash, "密码-pass-1234"));
  EXPECT_FALSE(hasher.verify(hash, "密码-pass-1235"));
  EXPECT_FALSE(hasher.verify(hash, ""));
  EXPECT_NE(hasher.hash("密码-pass-1234"), hash);  // a fresh salt each time
  // A hash of another cost still verifies: the cost travels with it.
  EXPECT_TRUE(PasswordHasher(PasswordCost::interactive()).verify(hash, "密码-pass-1234"));
}

// The accepted names run from 4 to 32 characters and begin with a letter; the refused ones include
// lengths 3 and 33.
TEST(CredentialRulesTest, UserNames) {
  for (const char* name : {"abcd", "Admin.2", "a_b-c.d", "A1234567890123456789012345678901"}) {
    EXPECT_TRUE(validUsername(name)) << name;
  }
  for (const char* name :
       {"abc", "1abc", "_abc", "ab cd", "abc@d", "测试用户", "A12345678901234567890123456789012"}) {
    EXPECT_FALSE(validUsername(name)) << name;
  }
}

}  // namespace
}  // namespace lx::auth

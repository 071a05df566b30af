// Opening sealed bodies: those of the interface's own sealing code, and the refusals.
#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "common/base64url.h"
#include "http/api_error.h"
#include "jwe/opener.h"
#include "jwe/replay_guard.h"
#include "jwe/rsa_key.h"
#include "store/migrations.h"
#include "tests/sealing.h"
#include "tests/test_database.h"
#include "tests/test_support.h"

#ifndef LX_REPO_DIR
#error "LX_REPO_DIR must name the repository (for the fixtures)"
#endif

namespace lx::jwe {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using std::chrono::seconds;

// Seals JSON bodies with the test public key and hands them to an opener that holds the matching
// private key, a replay guard on a migrated test database and a clock read from a fixture member.
// The tests alter the header, the compact text or that clock and compare the message that comes
// back. Ids of opened bodies are kept in the database, so what a body gets depends on what was
// opened before it. The key test at the end works without the opener and looks at the key file and
// the published key set.
const fs::path kFixtures = fs::path(LX_REPO_DIR) / "tests" / "fixtures" / "jwe";

// A file that cannot be opened gives an empty string, not an error; the fixture test therefore
// asserts that its files exist before it reads them.
std::string readText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

testing::PublicKey fixturePublicKey() {
  // The memory BIO reads this string in place without copying it, so the text must stay alive
  // until the key is parsed.
  const std::string pem = readText(kFixtures / "test-public-key.pem");
  BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
  EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
  BIO_free(bio);
  return testing::PublicKey(key);
}

class OpenerTest : public ::testing::Test {
 protected:
  OpenerTest()
      : database_(testing::openTestDatabase(dir_, 2)),
        key_(RsaKey::fromPem(readText(kFixtures / "test-private-key.pem"), "test-key")),
        guard_(*database_),
        opener_(key_, guard_, [this] { return now_; }) {
    auto connection = database_->connect();
    // The guard's ids live in a table, so the migrations have to run before the first body is
    // opened.
    store::migrate(*connection, store::serviceMigrations(), testing::kFixedTime);
  }

  std::int64_t nowSeconds() const {
    return std::chrono::duration_cast<seconds>(now_.time_since_epoch()).count();
  }

  // A body issued `age` seconds ago, its header changed by `change`.
  std::string sealed(std::int64_t age = 0, void (*change)(testing::SealHeader&) = nullptr,
                     const std::string& body = R"({"a":1})") {
    testing::SealHeader header;
    header.kid = "test-key";
    header.iat = nowSeconds() - age;
    // Runs last, so a test can overwrite the key id or any other header field set above. A
    // negative age gives a future time: sealed(-301) is issued 301 s ahead.
    if (change != nullptr) change(header);
    return testing::seal(publicKey_.get(), header, body);
  }

  // The message of the refusal, or "opened".
  std::string outcome(const std::string& compact) {
    try {
      (void)opener_.open(compact);
      return "opened";
    } catch (const http::ApiError& error) {
      // Refusals share one status and one code, so the message alone tells the cases apart. Other
      // exception types are not caught here and fail the test.
      EXPECT_EQ(error.status(), 400);
      EXPECT_EQ(error.code(), "INVALID_SEALED_BODY");
      return error.message();
    }
  }

  // Members are built in this order: the directory before the database in it, and the key, the
  // guard and the time before the opener that uses them. The opener's clock reads now_ at each
  // call, so assigning now_ moves its time.
  testing::TempDir dir_;
  std::unique_ptr<store::Database> database_;
  RsaKey key_;
  StoreReplayGuard guard_;
  TimePoint now_ = TimePoint(seconds(1'800'000'000));
  Opener opener_;
  testing::PublicKey publicKey_ = fixturePublicKey();
};

TEST_F(OpenerTest, OpensTheBodiesSealedByTheInterfaceOnBothPaths) {
  const auto payloadFile = kFixtures / "payload.json";
  for (const char* name : {"sealed-platform.jwe", "sealed-software.jwe"}) {
    SCOPED_TRACE(name);
    const auto file = kFixtures / name;
    ASSERT_TRUE(fs::exists(file) && fs::exists(payloadFile))
        << file << " is missing: run the interface's fixture writer (LX_WRITE_JWE_FIXTURES=1)";
    const std::string compact = readText(file);
    // The first part of the compact form, up to the first dot, is the header in base64url.
    const auto header = json::parse(*base64UrlDecode(compact.substr(0, compact.find('.'))));
    // The fixtures carry the time at which they were written. Setting the clock 30 s after each
    // one's own time keeps it from being refused as expired.
    now_ = TimePoint(seconds(header.at("iat").get<std::int64_t>() + 30));
    EXPECT_EQ(opener_.open(compact), json::parse(readText(payloadFile)));
  }
}

TEST_F(OpenerTest, RefusesReplayStaleTimesForeignKeysAndTampering) {
  const std::string fresh = sealed();
  EXPECT_EQ(outcome(fresh), "opened");
  EXPECT_EQ(outcome(fresh), "加密请求已被使用，请重新提交");

  // A second service on the same store remembers the same ids.
  StoreReplayGuard otherGuard(*database_);
  // This opener has a guard object of its own, so the refusal below can come only from the ids
  // kept in the shared database.
  const Opener otherInstance(key_, otherGuard, [this] { return now_; });
  EXPECT_THROW(otherInstance.open(fresh), http::ApiError);

  const std::string staleText = "加密请求已过期，请校准设备时间后重试";
  const std::string invalidText = "加密请求无效，请刷新页面后重试";
  const std::string good = sealed();
  auto tampered = [&](int part) {
    std::string compact = good;
    std::size_t at = 0;
    // Steps past `part` dots to the start of that part, counted from 0: 1 is the encrypted key, 3
    // the ciphertext and 4 the tag.
    for (int i = 0; i < part; ++i) at = compact.find('.', at) + 1;
    // The swap always gives a different character. The third one of a part carries six bits of
    // data, so the decoded bytes change too; the last one may hold unused bits.
    compact[at + 2] = compact[at + 2] == 'A' ? 'B' : 'A';
    return compact;
  };
  // 299 s and 301 s lie on either side of a 300 s limit, which also holds for times ahead. The
  // bodies are sealed while the table is built and the clock stands still until they are opened,
  // so one second is margin enough.
  const struct {
    std::string name;
    std::string compact;
    std::string expected;
  } cases[] = {
      {"issued 299 s ago", sealed(299), "opened"},
      {"issued 301 s ago", sealed(301), staleText},
      {"issued 301 s ahead", sealed(-301), staleText},
      {"unknown kid", sealed(0, [](auto& h) { h.kid = "old-key"; }),
       "加密密钥已更新，请刷新页面后重试"},
      {"other alg", sealed(0, [](auto& h) { h.alg = "RSA-OAEP"; }), invalidText},
      {"other enc", sealed(0, [](auto& h) { h.enc = "A128GCM"; }), invalidText},
      {"tampered tag", tampered(4), invalidText},
      {"tampered ciphertext", tampered(3), invalidText},
      {"tampered key", tampered(1), invalidText},
      {"four parts", good.substr(0, good.rfind('.')), invalidText},
      {"not an object", sealed(0, nullptr, "[1,2]"), invalidText},
  };
  for (const auto& test : cases) {
    SCOPED_TRACE(test.name);
    EXPECT_EQ(outcome(test.compact), test.expected);
  }
  EXPECT_EQ(outcome(good), "opened");  // none of the refusals used up its id
}

TEST_F(OpenerTest, ForgetsIdsOnceTheyCouldNoLongerPass) {
  EXPECT_EQ(outcome(sealed()), "opened");
  // After 700 s the first body would be refused for its age alone, so its id no longer needs to be
  // kept.
  now_ += seconds(700);
  EXPECT_EQ(outcome(sealed()), "opened");
  auto connection = database_->connect();
  auto count = connection->prepare("SELECT COUNT(*) FROM sealed_body_ids");
  ASSERT_TRUE(count.next());
  // Two bodies were opened but one id is left, so opening the second cleared away the expired one.
  EXPECT_EQ(count.row().integer(0), 1);
}

TEST(RsaKeyTest, IsGeneratedOnceReadableByTheOwnerOnlyAndPublishedAsOneKey) {
  testing::TempDir dir;
  const RsaKey first = RsaKey::loadOrCreate(dir.path() / RsaKey::kFileName);
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / RsaKey::kFileName).c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
  // The file exists by now, so the second call must read it; a newly made key would have another
  // id.
  EXPECT_EQ(RsaKey::loadOrCreate(dir.path() / RsaKey::kFileName).kid(), first.kid());

  const json set = first.publicKeySet();
  ASSERT_EQ(set.at("keys").size(), 1u);
  const json& key = set["keys"][0];
  EXPECT_EQ(key.at("alg"), "RSA-OAEP-256");
  EXPECT_EQ(key.at("kty"), "RSA");
  EXPECT_EQ(key.at("use"), "enc");
  EXPECT_EQ(key.at("kid"), first.kid());
  EXPECT_EQ(key.at("e"), "AQAB");
  // 256 bytes are the modulus of a 2048-bit key.
  EXPECT_EQ(base64UrlDecode(key.at("n").get<std::string>()).value().size(), 256u);
  EXPECT_EQ(first.kid().size(), 43u);  // base64url of a SHA-256 thumbprint
}

}  // namespace
}  // namespace lx::jwe

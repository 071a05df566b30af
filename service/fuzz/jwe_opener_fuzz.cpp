// Opening sealed bodies: any text where a compact JWE is expected must be refused with a 400
// (or opened), never crash. The key is made once per run.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>

#include "common/clock.h"
#include "http/api_error.h"
#include "jwe/opener.h"
#include "jwe/rsa_key.h"

namespace {

class MemoryGuard final : public lx::jwe::ReplayGuard {
 public:
  bool firstUse(std::string_view jti, lx::TimePoint, lx::TimePoint) override {
    return seen_.emplace(jti).second;
  }

 private:
  std::set<std::string, std::less<>> seen_;
};

std::filesystem::path scratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "lx-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) __builtin_trap();
  return pattern;
}

struct Fixture {
  Fixture() : directory(scratchDirectory()), key(lx::jwe::RsaKey::loadOrCreate(directory / lx::jwe::RsaKey::kFileName)) {}
  ~Fixture() { std::filesystem::remove_all(directory); }
  std::filesystem::path directory;
  lx::jwe::RsaKey key;
  MemoryGuard guard;
  lx::jwe::Opener opener{key, guard, lx::systemClock()};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  try {
    (void)fixture.opener.open(std::string_view(reinterpret_cast<const char*>(data), size));
  } catch (const lx::http::ApiError& error) {
    if (error.status() != 400) __builtin_trap();
  }
  return 0;
}

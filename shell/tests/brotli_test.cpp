/*
 * Checks that decompressing compressed data gives back the input, and that a damaged stream or a
 * wrong expected size raises BrotliError.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "brotli_codec.h"

namespace {

std::vector<std::uint8_t> bytes_of(const std::string& text) { return {text.begin(), text.end()}; }

TEST(Brotli, RoundTripsTextBinaryAndEmptyInput) {
  // The fixed seed gives the same noise on each run. Noise hardly compresses, so it covers output
  // about as large as the input.
  std::mt19937 random(7);
  std::vector<std::uint8_t> noise(200000);
  for (auto& byte : noise) byte = static_cast<std::uint8_t>(random());
  std::string repetitive;
  for (int i = 0; i < 5000; ++i) repetitive += "<div class=\"row\">砺星号商工作台</div>\n";

  for (const auto& input : {bytes_of(repetitive), noise, std::vector<std::uint8_t>{}}) {
    const auto packed = lx::brotli_compress(input);
    EXPECT_EQ(lx::brotli_decompress(packed, input.size()), input);
  }
  // A row is 45 bytes in UTF-8, so 5000 rows make 225000 bytes and the packed form must stay below
  // 4500.
  EXPECT_LT(lx::brotli_compress(bytes_of(repetitive)).size(), repetitive.size() / 50);
}

TEST(Brotli, RejectsCorruptStreamsAndWrongSizes) {
  const auto input = bytes_of(std::string(10000, 'a') + "tail");
  auto packed = lx::brotli_compress(input);

  // The size must match exactly: the input has 10004 bytes, and both 10003 and 10005 are refused.
  EXPECT_THROW(lx::brotli_decompress(packed, input.size() - 1), lx::BrotliError);
  EXPECT_THROW(lx::brotli_decompress(packed, input.size() + 1), lx::BrotliError);

  const std::vector<std::uint8_t> truncated(packed.begin(), packed.begin() + packed.size() / 2);
  EXPECT_THROW(lx::brotli_decompress(truncated, input.size()), lx::BrotliError);

  const std::vector<std::uint8_t> garbage(64, 0xff);
  EXPECT_THROW(lx::brotli_decompress(garbage, input.size()), lx::BrotliError);
}

}  // namespace

/*
 * Checks that generated ids have the UUID version 7 form, sort by creation time and stay distinct
 * within one millisecond.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "common/ids.h"

namespace lx {
namespace {

TEST(IdsTest, NewIdsAreVersion7UuidsInCreationOrder) {
  using namespace std::chrono;
  const auto earlier = system_clock::time_point(milliseconds(1'700'000'000'000));
  const std::string first = newId(earlier);
  const std::string second = newId(earlier + milliseconds(1));
  const std::regex uuid7("[0-9a-f]{8}-[0-9a-f]{4}-7[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}");
  EXPECT_TRUE(std::regex_match(first, uuid7)) << first;
  EXPECT_EQ(first.substr(0, 13), "018bcfe5-6800");  // 1700000000000 ms as 48 bits
  // The time fills the leading digits, so an id made a millisecond later sorts after the first as
  // plain text, whatever digits follow.
  EXPECT_LT(first, second);

  std::set<std::string> ids;
  for (int i = 0; i < 1000; ++i) ids.insert(newId(earlier));
  EXPECT_EQ(ids.size(), 1000u);  // the same millisecond still gives distinct ids
  EXPECT_TRUE(std::regex_match(randomHex(8), std::regex("[0-9a-f]{16}")));
}

}  // namespace
}  // namespace lx

/*
 * Checks that nesting depth is counted on the raw text with brackets inside strings ignored, and
 * that parseBoundedJson accepts text nested exactly kMaxJsonDepth deep, answers TooDeep from one
 * level more, and Invalid for shallow text that is cut short.
 */
#include <gtest/gtest.h>

#include <string>

#include "common/bounded_json.h"

namespace lx {
namespace {

TEST(BoundedJsonTest, DepthCountsOnlyStructureOutsideStrings) {
  struct Case {
    std::string text;
    int depth;
  };
  // The third case opens object, array, object, array, which makes 4. In the sixth, the escaped
  // backslash does not escape the quote after it, so the string ends there and the two arrays that
  // follow count, which makes 3.
  const Case cases[] = {
      {"1", 0},
      {"{}", 1},
      {R"({"a":[1,{"b":[]}]})", 4},
      {R"({"a":"[[[[{{{{"})", 1},
      {R"({"a":"\"[[[["})", 1},
      {R"(["\\",[[]]])", 3},
      {"]]]]{", 1},  // stray closers never go below zero
  };
  for (const auto& c : cases) EXPECT_EQ(jsonDepth(c.text), c.depth) << c.text;
}

TEST(BoundedJsonTest, RefusesDeepValuesBeforeParsingThem) {
  const auto nested = [](int depth) { return std::string(depth, '[') + std::string(depth, ']'); };
  nlohmann::json value;
  EXPECT_EQ(parseBoundedJson(nested(kMaxJsonDepth), value), JsonRead::Parsed);
  EXPECT_EQ(parseBoundedJson(nested(kMaxJsonDepth + 1), value), JsonRead::TooDeep);
  // Far deeper than any stack: refused at once, nothing parsed.
  EXPECT_EQ(parseBoundedJson(nested(1'000'000), value), JsonRead::TooDeep);
  EXPECT_EQ(parseBoundedJson(R"({"a":)", value), JsonRead::Invalid);
}

}  // namespace
}  // namespace lx

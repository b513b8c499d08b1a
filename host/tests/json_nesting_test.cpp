/*
 * Checks a scan of raw JSON text that tells whether arrays and objects nest deeper than a limit,
 * which is passed in or defaults to kMaxPayloadNesting.
 */
#include "core/json_nesting.h"

#include <gtest/gtest.h>

#include <string>

namespace tvk {
namespace {

std::string nested(std::size_t depth, char open = '[', char close = ']') {
  return std::string(depth, open) + std::string(depth, close);
}

TEST(NestedDeeperThan, CountsArraysAndObjectsButNotStrings) {
  struct Case {
    std::string text;
    bool deeper;
  };
  const Case cases[] = {
      {"", false},
      {"5", false},
      {"[[[]]]", false},
      {"[[[[]]]]", true},
      {R"({"a":{"b":{"c":1}}})", false},
      {R"({"a":{"b":{"c":{}}}})", true},
      {R"([[["[[[[["]]])", false},
      {R"(["\"[[[[", [[1]]])", false},
      {R"(["\\", [[[1]]]])", true},
      {"[]][[[]]]", false},  // a stray closer does not lower the count below zero
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(nested_deeper_than(c.text, 3), c.deeper);
  }
}

TEST(NestedDeeperThan, HoldsAtTheLimitAndRefusesOnePastIt) {
  EXPECT_FALSE(nested_deeper_than(nested(kMaxPayloadNesting)));
  EXPECT_TRUE(nested_deeper_than(nested(kMaxPayloadNesting + 1, '{', '}')));
  EXPECT_TRUE(nested_deeper_than(nested(1'000'000)));
}

}  // namespace
}  // namespace tvk

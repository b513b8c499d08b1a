// The JSON reader's descriptions of what it found, and its value readers.
#include "commands/json_reader.h"

#include <limits>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tvk::json_reader {
namespace {

// Throws on malformed text, so a mistake in a test's JSON shows as an exception and not as a wrong
// description.
Json parse(const std::string& text) { return Json::parse(text); }

// The input is kept as JSON text so that the parser settles the kind of each number: 5 becomes an
// integer and 5.0 floating point.
struct DescribeCase {
  std::string json;
  std::string described;
};
// GoogleTest finds this through the argument's namespace, so it must stay in the same one as
// DescribeCase.
void PrintTo(const DescribeCase& c, std::ostream* os) { *os << c.json; }

class Describe : public ::testing::TestWithParam<DescribeCase> {};

TEST_P(Describe, NamesWhatWasFound) {
  EXPECT_EQ(describe(parse(GetParam().json)), GetParam().described) << GetParam().json;
}

// The parser's choice of number type decides the wording. 18446744073709551615 still fits 64 bits
// and is an integer; one more becomes a double and is described as floating point, as is 1e3
// although it is whole. Text is shown quoted and escaped. Arrays and objects are named by kind
// only, so [] and [1,2] read the same.
INSTANTIATE_TEST_SUITE_P(
    Values, Describe,
    ::testing::Values(DescribeCase{"null", "null"},
                      DescribeCase{"true", "boolean `true`"},
                      DescribeCase{"false", "boolean `false`"},
                      DescribeCase{"5", "integer `5`"},
                      DescribeCase{"-1", "integer `-1`"},
                      DescribeCase{"4294967296", "integer `4294967296`"},
                      DescribeCase{"18446744073709551615", "integer `18446744073709551615`"},
                      DescribeCase{"-9223372036854775808", "integer `-9223372036854775808`"},
                      DescribeCase{"5.0", "floating point `5.0`"},
                      DescribeCase{"1e3", "floating point `1000.0`"},
                      DescribeCase{"2.5", "floating point `2.5`"},
                      DescribeCase{"-0.5", "floating point `-0.5`"},
                      DescribeCase{"18446744073709551616",
                                   "floating point `18446744073709552000.0`"},
                      DescribeCase{R"("abc")", R"(string "abc")"},
                      DescribeCase{R"("300")", R"(string "300")"},
                      DescribeCase{R"("")", R"(string "")"},
                      DescribeCase{R"("a\"b\\c\nd\te\r")", R"(string "a\"b\\c\nd\te\r")"},
                      DescribeCase{R"("\u0000\u001b\u007f")", R"(string "\0\u{1b}\u{7f}")"},
                      DescribeCase{R"("blåbær ✓")", R"(string "blåbær ✓")"},
                      DescribeCase{"[]", "sequence"},
                      DescribeCase{"[1,2]", "sequence"},
                      DescribeCase{"{}", "map"},
                      DescribeCase{R"({"a":1})", "map"}));

// Json(5) stores a signed integer while the parser stores non-negative numbers as unsigned. Both
// forms must give the same description.
TEST(Describe, IntegersBuiltInCodeReadAsParsedOnes) {
  EXPECT_EQ(describe(Json(5)), "integer `5`");
  EXPECT_EQ(describe(Json(-3)), "integer `-3`");
  EXPECT_EQ(describe(Json(5u)), "integer `5`");
}

struct FloatCase {
  double value;
  std::string text;
};
void PrintTo(const FloatCase& c, std::ostream* os) { *os << c.text; }

class FloatText : public ::testing::TestWithParam<FloatCase> {};

// Shortest means the fewest digits that still identify the double, and positional means without an
// exponent: 1.5e-7 becomes 0.00000015.
TEST_P(FloatText, IsShortestPositionalWithADecimalPoint) {
  EXPECT_EQ(float_text(GetParam().value), GetParam().text);
}

// 2^64 shows the digit rule: 18446744073709552 is enough to identify the double, and zeros fill
// the remaining places. Negative zero keeps its sign, and infinity is the one value here that gets
// no decimal point.
INSTANTIATE_TEST_SUITE_P(
    Values, FloatText,
    ::testing::Values(FloatCase{5.0, "5.0"}, FloatCase{0.0, "0.0"}, FloatCase{-0.0, "-0.0"},
                      FloatCase{0.1, "0.1"}, FloatCase{1e3, "1000.0"},
                      FloatCase{123.456, "123.456"}, FloatCase{1.5e-7, "0.00000015"},
                      FloatCase{1e21, "1000000000000000000000.0"},
                      FloatCase{18446744073709551616.0, "18446744073709552000.0"},
                      FloatCase{-2.5e-3, "-0.0025"},
                      FloatCase{std::numeric_limits<double>::infinity(), "inf"}));

TEST(Quote, ShowsBytesThatAreNotUtf8AsHex) {
  EXPECT_EQ(quote("a\xff"), R"("a\xff")");
  EXPECT_EQ(quote("\xc3"), R"("\xc3")");
}

// The bytes c2 85 are valid UTF-8 for U+0085 (2 * 64 + 5 = 133 = 0x85), so the escape names the
// character and not its two bytes.
TEST(Quote, EscapesC1Controls) { EXPECT_EQ(quote("\xc2\x85"), R"("\u{85}")"); }

// Leading and trailing spaces belong to the value and are not trimmed.
TEST(ReadString, TakesTextExactlyAsSent) {
  const auto text = read_string(parse(R"("  spaced  ")"));
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(*text, "  spaced  ");
}

// Null is a type error here and does not become empty text.
TEST(ReadString, RefusesNull) {
  EXPECT_EQ(read_string(parse("null")).error().message(),
            "invalid type: null, expected a string");
}

// Text that spells a boolean is not converted to one.
TEST(ReadBool, RefusesAString) {
  EXPECT_EQ(read_bool(parse(R"("true")")).error().message(),
            R"(invalid type: string "true", expected a boolean)");
}

struct CountCase {
  std::string json;
  std::string error;  // empty: accepted
};

// Reduces a read to one string that a table can hold: empty for success, otherwise the error
// message. The value read is not looked at, so accepted cases prove acceptance only.
std::string outcome_u32(const std::string& json) {
  const auto r = read_u32(parse(json));
  return r.ok() ? "" : r.error().message();
}
std::string outcome_u64(const std::string& json) {
  const auto r = read_u64(parse(json));
  return r.ok() ? "" : r.error().message();
}
std::string outcome_u8(const std::string& json) {
  const auto r = read_u8(parse(json));
  return r.ok() ? "" : r.error().message();
}

// An integer outside 0 to 4294967295 is an invalid value; anything that is not an integer is an
// invalid type. Floating point is refused even when it is whole, as with 5.0 and 1e3.
TEST(ReadU32, LimitsInPairs) {
  const CountCase cases[] = {
      {"0", ""},
      {"-1", "invalid value: integer `-1`, expected u32"},
      {"4294967295", ""},
      {"4294967296", "invalid value: integer `4294967296`, expected u32"},
      {"5.0", "invalid type: floating point `5.0`, expected u32"},
      {"1e3", "invalid type: floating point `1000.0`, expected u32"},
      {"5e-1", "invalid type: floating point `0.5`, expected u32"},
      {R"("5")", R"(invalid type: string "5", expected u32)"},
      {"true", "invalid type: boolean `true`, expected u32"},
      {"[]", "invalid type: sequence, expected u32"},
      {"{}", "invalid type: map, expected u32"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(outcome_u32(c.json), c.error);
  }
}

// The limits fail in different ways. -1 parses as an integer and is an invalid value.
// 18446744073709551616 and -9223372036854775809 fit no 64-bit integer, so the parser has already
// made them doubles and the error is about the type, with the rounded number in it.
TEST(ReadU64, LimitsInPairs) {
  const CountCase cases[] = {
      {"0", ""},
      {"-1", "invalid value: integer `-1`, expected u64"},
      {"18446744073709551615", ""},
      {"18446744073709551616", "invalid type: floating point `18446744073709552000.0`, expected u64"},
      {"-9223372036854775809",
       "invalid type: floating point `-9223372036854776000.0`, expected u64"},
      {"300.0", "invalid type: floating point `300.0`, expected u64"},
      {R"("300")", R"(invalid type: string "300", expected u64)"},
      {"null", "invalid type: null, expected u64"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(outcome_u64(c.json), c.error);
  }
  // The table checks acceptance only, so this confirms that the largest value arrives unrounded.
  EXPECT_EQ(*read_u64(parse("18446744073709551615")), std::numeric_limits<std::uint64_t>::max());
}

// 0 and 255 are the ends of the range, -1 and 256 the first integers beyond them.
TEST(ReadU8, LimitsInPairs) {
  const CountCase cases[] = {
      {"0", ""},
      {"-1", "invalid value: integer `-1`, expected u8"},
      {"255", ""},
      {"256", "invalid value: integer `256`, expected u8"},
      {"1.0", "invalid type: floating point `1.0`, expected u8"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.json);
    EXPECT_EQ(outcome_u8(c.json), c.error);
  }
}

// Values built in code may be stored as signed integers. Their sign and range must be judged by
// value and not by how they are stored.
TEST(ReadCounts, AcceptIntegersBuiltInCode) {
  EXPECT_EQ(*read_u32(Json(7)), 7u);
  EXPECT_EQ(read_u32(Json(-7)).error().message(), "invalid value: integer `-7`, expected u32");
  EXPECT_EQ(*read_u8(Json(std::int64_t{255})), 255);
}

TEST(ReadByteList, ReadsEachElementAsAByte) {
  const auto bytes = read_byte_list(parse("[0, 1, 255]"));
  ASSERT_TRUE(bytes.ok());
  EXPECT_EQ(*bytes, (Bytes{0, 1, 255}));
  // One bad element fails the whole list, and the message is the element's own, without its
  // position.
  EXPECT_EQ(read_byte_list(parse("[0, 256]")).error().message(),
            "invalid value: integer `256`, expected u8");
  // Only an array counts as a byte list: text is refused, and so is an object with numeric keys.
  EXPECT_EQ(read_byte_list(parse(R"("AAE=")")).error().message(),
            R"(invalid type: string "AAE=", expected a sequence)");
  EXPECT_EQ(read_byte_list(parse(R"({"0": 1})")).error().message(),
            "invalid type: map, expected a sequence");
}

TEST(ReadStringList, ReadsEachElementAsText) {
  const auto list = read_string_list(parse(R"(["md", "txt"])"));
  ASSERT_TRUE(list.ok());
  EXPECT_EQ(*list, (std::vector<std::string>{"md", "txt"}));
  // The valid first element does not help: the result is the error of the second.
  EXPECT_EQ(read_string_list(parse(R"(["md", 1])")).error().message(),
            "invalid type: integer `1`, expected a string");
  // A lone string is not taken as a list of one.
  EXPECT_EQ(read_string_list(parse(R"("md")")).error().message(),
            R"(invalid type: string "md", expected a sequence)");
}

}  // namespace
}  // namespace tvk::json_reader

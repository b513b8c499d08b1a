// The ApiRequest record decoder.
#include "commands/api_request.h"

#include <ostream>
#include <string>

#include <gtest/gtest.h>

namespace tvk {
namespace {

// The text must be well-formed JSON, because it is parsed before the decoder sees it; the cases
// here differ in shape, not in syntax.
Result<ApiRequest> decode(const std::string& json) { return decode_api_request(Json::parse(json)); }

// Returns "<accepted>" for a success, so a case that should be refused but decodes fails with a
// readable mismatch instead of asking a successful result for its error.
std::string error_of(const std::string& json) {
  const auto r = decode(json);
  return r.ok() ? "<accepted>" : r.error().message();
}

TEST(ApiRequestDecoder, ReadsTheObjectForm) {
  // The method stays in lower case and the empty header value is kept, so values pass through
  // without tidying. The body is a string that happens to hold JSON, not an object.
  const auto r = decode(R"({"url":"https://a.example/x","method":"post",
                          "headers":{"Content-Type":"application/json","x-a":""},
                          "body":"{}"})");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(*r, (ApiRequest{"https://a.example/x",
                            "post",
                            {{"Content-Type", "application/json"}, {"x-a", ""}},
                            std::string("{}")}));
}

TEST(ApiRequestDecoder, ReadsTheArrayForm) {
  // The array form carries no names, so position decides: url, method, headers, body.
  const auto r = decode(R"(["https://a.example/x", "GET", {"a": "b"}, "text"])");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(*r, (ApiRequest{"https://a.example/x", "GET", {{"a", "b"}}, std::string("text")}));
}

TEST(ApiRequestDecoder, BodyNullOrAbsentIsNoBody) {
  // Only the object form can leave the body out. An array of three elements is refused for its
  // length, so there the null has to be written.
  for (const char* json : {R"({"url":"u","method":"GET","headers":{}})",
                           R"({"url":"u","method":"GET","headers":{},"body":null})",
                           R"(["u","GET",{},null])"}) {
    SCOPED_TRACE(json);
    const auto r = decode(json);
    ASSERT_TRUE(r.ok()) << r.error().message();
    EXPECT_EQ(r->body, std::nullopt);
  }
}

TEST(ApiRequestDecoder, IgnoresKeysItDoesNotTake) {
  // Unknown keys stand before and after the known ones, so skipping a number or an array must
  // leave the reader able to take the rest.
  const auto r = decode(R"({"timeout":5,"url":"u","method":"GET","headers":{},"extra":[1]})");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->url, "u");
}

TEST(ApiRequestDecoder, KeepsTwoHeadersThatDifferOnlyInCase) {
  // Header names are told apart by their exact bytes; folding the case would leave one entry and
  // lose a value.
  const auto r = decode(R"({"url":"u","method":"GET","headers":{"X-A":"1","x-a":"2"}})");
  ASSERT_TRUE(r.ok()) << r.error().message();
  EXPECT_EQ(r->headers.size(), 2u);
}

// The error is the whole message and is compared exactly, so any change of wording in the decoder
// shows up here.
struct RefusalCase {
  std::string json;
  std::string error;
};
// GoogleTest calls this to show the parameter in its output; without it the struct would be
// printed as raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.json; }

class ApiRequestRefusal : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(ApiRequestRefusal, GivesTheRecordDecodersSentence) {
  EXPECT_EQ(error_of(GetParam().json), GetParam().error) << GetParam().json;
}

// Missing fields are reported in the order url, method, headers, whatever order the object uses:
// with only headers and method present, url is named. Null is refused for url and headers,
// although it is accepted for body. Arrays that are too short and too long get different
// sentences, and in the case with 5 and 6 at the end the bad fourth element is met before the
// surplus fifth.
INSTANTIATE_TEST_SUITE_P(
    Cases, ApiRequestRefusal,
    ::testing::Values(
        RefusalCase{R"({})", "missing field `url`"},
        RefusalCase{R"({"url":"u"})", "missing field `method`"},
        RefusalCase{R"({"url":"u","method":"GET"})", "missing field `headers`"},
        RefusalCase{R"({"headers":{},"method":"GET"})", "missing field `url`"},
        // A wrong value is found while reading, before the missing fields.
        RefusalCase{R"({"method":5})", "invalid type: integer `5`, expected a string"},
        RefusalCase{R"({"url":null,"method":"GET","headers":{}})",
                    "invalid type: null, expected a string"},
        RefusalCase{"5", "invalid type: integer `5`, expected struct ApiRequest"},
        RefusalCase{R"("https://a.example")",
                    R"(invalid type: string "https://a.example", expected struct ApiRequest)"},
        RefusalCase{"null", "invalid type: null, expected struct ApiRequest"},
        RefusalCase{"true", "invalid type: boolean `true`, expected struct ApiRequest"},
        RefusalCase{"[]", "invalid length 0, expected struct ApiRequest with 4 elements"},
        RefusalCase{R"(["u"])", "invalid length 1, expected struct ApiRequest with 4 elements"},
        RefusalCase{R"(["u","GET",{}])",
                    "invalid length 3, expected struct ApiRequest with 4 elements"},
        RefusalCase{R"(["u","GET",{},null,null])",
                    "invalid length 5, expected fewer elements in array"},
        // Elements are read in turn: a bad element before the short length.
        RefusalCase{R"(["u",5])", "invalid type: integer `5`, expected a string"},
        RefusalCase{R"(["u","GET",{},5,6])", "invalid type: integer `5`, expected a string"},
        RefusalCase{R"({"url":"u","method":"GET","headers":{"a":1}})",
                    "invalid type: integer `1`, expected a string"},
        RefusalCase{R"({"url":"u","method":"GET","headers":{"a":null}})",
                    "invalid type: null, expected a string"},
        RefusalCase{R"({"url":"u","method":"GET","headers":[]})",
                    "invalid type: sequence, expected a map"},
        RefusalCase{R"({"url":"u","method":"GET","headers":null})",
                    "invalid type: null, expected a map"},
        RefusalCase{R"({"url":"u","method":"GET","headers":{},"body":7})",
                    "invalid type: integer `7`, expected a string"},
        RefusalCase{R"({"url":"u","method":"GET","headers":{},"body":{"a":1}})",
                    "invalid type: map, expected a string"}));

}  // namespace
}  // namespace tvk

/*
 * Checks how a message from the page becomes a call: its name, its payload as bytes or JSON, and
 * the id that the answer goes to. Malformed messages must come back as errors with fixed texts,
 * and nesting has a limit of its own.
 */
#include "shell/page_message.h"

#include "core/json_nesting.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tvk {
namespace {

TEST(PageMessage, RefusesWhatOurBridgeNeverSends) {
  // Bytes must be whole numbers from 0 to 255, so 256, -1, 1.5 and the string "1" each spoil the
  // call.
  for (const char* text : {"", "not json", "[]", "\"cmd\"", "{}", R"({"cmd":7})", R"({"cmd":null})",
                           R"({"cmd":"x","bytes":[0,256]})", R"({"cmd":"x","bytes":[-1]})",
                           R"({"cmd":"x","bytes":[1.5]})", R"({"cmd":"x","bytes":["1"]})"}) {
    SCOPED_TRACE(text);
    Call call;
    auto read = read_page_message(text, call);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), "malformed call");
  }
}

TEST(PageMessage, RefusesADeeplyNestedCallBeforeParsingIt) {
  auto message = [](std::size_t depth) {
    return R"({"cmd":"plugin:event|emit","payload":{"event":"e","payload":)" + std::string(depth, '[') +
           std::string(depth, ']') + "}}";
  };
  Call fits;
  // The message and its payload are objects that add two levels around the brackets, so the limit
  // less 2 just fits and one more bracket is refused.
  EXPECT_TRUE(read_page_message(message(kMaxPayloadNesting - 2), fits));
  for (std::size_t depth : {kMaxPayloadNesting - 1, std::size_t{20'000}, std::size_t{100'000}}) {
    SCOPED_TRACE(depth);
    Call call;
    auto read = read_page_message(message(depth), call);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().message(), "Refusing a call nested deeper than 256 levels");
  }
}

TEST(PageMessage, ReadsBytesPayloadOrAnEmptyObject) {
  Call bytes;
  // When a call has both, the bytes win over the payload.
  ASSERT_TRUE(read_page_message(R"({"cmd":"write","bytes":[0,255,7],"payload":{"a":1}})", bytes));
  EXPECT_EQ(bytes.name, "write");
  EXPECT_EQ(std::get<Bytes>(bytes.payload), (Bytes{0, 255, 7}));

  Call json;
  ASSERT_TRUE(read_page_message(R"({"cmd":"plugin:app|name","payload":{"b":[1,2]}})", json));
  EXPECT_EQ(json.name, "plugin:app|name");
  EXPECT_EQ(std::get<Json>(json.payload), Json::parse(R"({"b":[1,2]})"));

  Call bare;
  ASSERT_TRUE(read_page_message(R"({"cmd":"ping"})", bare));
  EXPECT_EQ(std::get<Json>(bare.payload), Json::object());
}

// An id may be a string or a number, or be left out; an object or an explicit null makes the call
// malformed.
TEST(PageMessage, NamesTheIdTheAnswerGoesTo) {
  struct Case {
    const char* text;
    bool read;
    Json id;
  };
  const Case cases[] = {
      {R"({"id":"k3.7","cmd":"ping"})", true, "k3.7"},
      {R"({"id":12,"cmd":"ping"})", true, 12},
      {R"({"cmd":"ping"})", true, nullptr},
      // Refused after the id is read: the refusal still goes to it.
      {R"({"id":"k3.8","cmd":7})", false, "k3.8"},
      {R"({"id":{"a":1},"cmd":"ping"})", false, nullptr},
      {R"({"id":null,"cmd":"ping"})", false, nullptr},
      {"not json", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    Call call;
    // Starts as null, so the rows that expect nullptr also check that no refused id leaks out.
    Json id;
    EXPECT_EQ(bool(read_page_message(c.text, call, &id)), c.read);
    EXPECT_EQ(id, c.id);
  }
}

}  // namespace
}  // namespace tvk

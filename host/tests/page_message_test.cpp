#include "shell/page_message.h"

#include "core/json_nesting.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tvk {
namespace {

TEST(PageMessage, RefusesWhatOurBridgeNeverSends) {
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

}  // namespace
}  // namespace tvk

#include "shell/event_batch.h"

#include <gtest/gtest.h>

namespace tvk {
namespace {

TEST(EventBatch, RunsOfStreamLinesTravelAsOneItemAndKeepTheOrder) {
  EventBatch batch;
  batch.add("chat-stream-headers", Json{{"status", 200}});
  batch.add("chat-stream-chunk", "{\"a\":\"\\u00e9 \\\"q\\\"\"}");
  batch.add("chat-stream-chunk", "");
  batch.add("chat-stream-chunk", "second");
  batch.add("chat-stream-done", nullptr);
  batch.add("chat-stream-chunk", "after");
  batch.add("chat-stream-chunk", "two\nlines");  // cannot join a run
  Json items = Json::parse(batch.take());
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(items, Json::parse(R"([
    {"event":"chat-stream-headers","payload":{"status":200}},
    {"event":"chat-stream-chunk","lines":"{\"a\":\"\\u00e9 \\\"q\\\"\"}\n\nsecond"},
    {"event":"chat-stream-done","payload":null},
    {"event":"chat-stream-chunk","lines":"after"},
    {"event":"chat-stream-chunk","payload":"two\nlines"}
  ])"));
}

TEST(EventBatch, InvalidTextIsReplacedNotThrown) {
  EventBatch batch;
  batch.add("chat-stream-chunk", std::string("bad \xff byte"));
  batch.add("other", std::string("\xfe"));
  EXPECT_NO_THROW(Json::parse(batch.take()));
  EXPECT_EQ(batch.take(), "[]");
}

}  // namespace
}  // namespace tvk

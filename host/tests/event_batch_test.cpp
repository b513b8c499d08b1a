#include "shell/event_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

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

// The events a batch text stands for, as the page reads them.
std::vector<std::pair<std::string, Json>> read_back(const std::string& text) {
  std::vector<std::pair<std::string, Json>> events;
  for (const auto& item : Json::parse(text)) {
    std::string name = item["event"];
    if (!item.contains("lines")) {
      events.emplace_back(name, item["payload"]);
      continue;
    }
    std::string lines = item["lines"];
    for (std::size_t start = 0;;) {
      auto end = lines.find('\n', start);
      events.emplace_back(name, lines.substr(start, end - start));
      if (end == std::string::npos) break;
      start = end + 1;
    }
  }
  return events;
}

// Batches written on other threads are appended to a window's batch; at any
// split the page must read the same events in the same order.
TEST(EventBatch, AppendedBatchesReadAsTheSameEvents) {
  const std::vector<std::pair<std::string, Json>> events = {
      {"chat-stream-headers", Json{{"a", "b"}}}, {"chat-stream-chunk", "{\"x\":1}"},
      {"chat-stream-chunk", ""},                 {"chat-stream-chunk", "three"},
      {"chat-stream-chunk", "two\nlines"},       {"chat-stream-chunk", "after"},
      {"chat-stream-done", ""},                  {"chat-stream-chunk", "late"},
  };
  for (std::size_t first = 0; first <= events.size(); ++first) {
    for (std::size_t second = first; second <= events.size(); ++second) {
      SCOPED_TRACE(std::to_string(first) + "/" + std::to_string(second));
      EventBatch window, a, b;
      for (std::size_t i = 0; i < events.size(); ++i) {
        const auto& [name, payload] = events[i];
        (i < first ? window : i < second ? a : b).add(EventBatch::encode(name, payload));
      }
      window.append(a);
      window.append(b);
      EXPECT_EQ(read_back(window.take()), events);
    }
  }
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

/*
 * Checks how page events are packed into two texts: a JSON array of events, and the raw text of
 * stream lines joined by newlines. Consecutive chunk lines become one array item with a count, and
 * the reader takes that many lines from the second text. A helper here does that reading, so
 * batches built in different ways can be compared by the events they stand for.
 */
#include "shell/event_batch.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tvk {
namespace {

// Any other event, or a chunk that carries its own payload, ends a run, and the next bare line
// starts a new count.
TEST(EventBatch, RunsOfStreamLinesTravelAsCountsOverOneLinesText) {
  const std::string quoted = R"({"a":"\u00e9 \"q\""})";
  EventBatch batch;
  batch.add("chat-stream-headers", Json{{"status", 200}});
  batch.add("chat-stream-chunk", quoted);
  batch.add("chat-stream-chunk", "");
  batch.add("chat-stream-chunk", "second");
  batch.add("chat-stream-done", nullptr);
  batch.add("chat-stream-chunk", "after");
  // These cannot travel as bare lines.
  batch.add("chat-stream-chunk", "two\nlines");
  // The length of 12 keeps the text after the NUL; without it the string would end at "nul ".
  batch.add("chat-stream-chunk", std::string("nul \0 inside", 12));
  batch.add("chat-stream-chunk", std::string("bad \xff byte"));
  batch.add("other-event", "line");
  auto texts = batch.take();
  EXPECT_TRUE(batch.empty());
  EXPECT_EQ(Json::parse(texts.events), Json::parse(R"([
    {"event":"chat-stream-headers","payload":{"status":200}},
    {"event":"chat-stream-chunk","count":3},
    {"event":"chat-stream-done","payload":null},
    {"event":"chat-stream-chunk","count":1},
    {"event":"chat-stream-chunk","payload":"two\nlines"},
    {"event":"chat-stream-chunk","payload":"nul \u0000 inside"},
    {"event":"chat-stream-chunk","payload":"bad \ufffd byte"},
    {"event":"other-event","payload":"line"}
  ])"));
  // The lines as they are, not escaped.
  EXPECT_EQ(texts.lines, quoted + "\n\nsecond\nafter");
}

// The events a batch stands for, as the page reads them.
std::vector<std::pair<std::string, Json>> read_back(const EventBatch::Texts& texts) {
  std::vector<std::string> lines;
  // An empty text still yields one empty line, which is what a single empty chunk looks like. On
  // the last line end is npos, and substr stops at the end of the text.
  for (std::size_t start = 0;;) {
    auto end = texts.lines.find('\n', start);
    lines.push_back(texts.lines.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  std::vector<std::pair<std::string, Json>> events;
  std::size_t next = 0;
  for (const auto& item : Json::parse(texts.events)) {
    std::string name = item["event"];
    if (!item.contains("count")) {
      events.emplace_back(name, item["payload"]);
      continue;
    }
    // next runs on across all items, since the counts share one list of lines. at() throws if the
    // counts ask for more lines than there are.
    for (int i = 0; i < item["count"].get<int>(); ++i) events.emplace_back(name, lines.at(next++));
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
      {"chat-stream-done", ""},                  {"chat-stream-chunk", ""},
      {"chat-stream-chunk", "late"},
  };
  // Appending by copy and by move must give the same result.
  for (bool moved : {false, true}) {
    // The two cuts share the nine events among window, a and b, empty parts included: 0/0 puts
    // everything in b, and 2/3 cuts the first run of three bare lines into three batches whose
    // counts must still read as one sequence.
    for (std::size_t first = 0; first <= events.size(); ++first) {
      for (std::size_t second = first; second <= events.size(); ++second) {
        SCOPED_TRACE(std::to_string(first) + "/" + std::to_string(second) + (moved ? " moved" : ""));
        EventBatch window, a, b;
        for (std::size_t i = 0; i < events.size(); ++i) {
          const auto& [name, payload] = events[i];
          (i < first ? window : i < second ? a : b).add(EventBatch::encode(name, payload));
        }
        if (moved) {
          window.append(std::move(a));
          window.append(std::move(b));
        } else {
          window.append(a);
          window.append(b);
        }
        EXPECT_EQ(read_back(window.take()), events);
      }
    }
  }
}

// 0xfe never occurs in UTF-8, yet the events text must still be valid JSON.
TEST(EventBatch, InvalidTextIsReplacedNotThrown) {
  EventBatch batch;
  batch.add("other", std::string("\xfe"));
  EXPECT_TRUE(Json::accept(batch.take().events));
  // The first take emptied the batch, so the second gives an empty array and no lines.
  auto empty = batch.take();
  EXPECT_EQ(empty.events, "[]");
  EXPECT_EQ(empty.lines, "");
}

}  // namespace
}  // namespace tvk

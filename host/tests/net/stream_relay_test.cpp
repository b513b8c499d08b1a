/*
 * Checks the path of a chat stream from raw bytes to events. EventLineReader is first fed pieces
 * by itself; the later tests run the whole relay against a scripted local HTTPS server and compare
 * the events that a CapturingSink recorded, in order. A failure to send comes back as an error
 * result, while trouble after the answer has begun is an event followed by chat-stream-done, and
 * the result is still ok. The abort flag is shared by all requests, so tests that set it depend on
 * when a request clears it.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "net/stream_relay.h"
#include "test_https_server.h"

namespace tvk::net {
namespace {

using testing::RecordedRequest;
using testing::Scripted;
using testing::TestHttpsServer;
using Pieces = std::vector<std::string>;

// The status is what the last feed call returned, since a case stops at the first piece that does
// not leave the reader in the reading state.
struct ReaderCase {
  const char* name;
  Pieces pieces;
  std::vector<std::string> chunks;
  EventLineReader::Status status;
};

TEST(EventLineReader, TurnsDataLinesIntoChunks) {
  using S = EventLineReader::Status;
  // One blank after the colon belongs to the prefix, so "data:  x" gives " x" and "data:x" gives
  // nothing. A line counts only once its line end has arrived, even the [DONE] marker. Characters
  // may be cut between pieces, so a piece cannot be decoded on its own, and a malformed byte
  // becomes U+FFFD. The wide space stands in a literal of its own because the d of "data" would
  // otherwise be read as a further hex digit of the escape.
  const ReaderCase cases[] = {
      {"one line", {"data: {\"a\":1}\n"}, {"{\"a\":1}"}, S::reading},
      {"split over pieces", {"da", "ta: hel", "lo\n"}, {"hello"}, S::reading},
      {"two lines in one piece", {"data: a\ndata: b\n"}, {"a", "b"}, S::reading},
      {"crlf", {"data: a\r\n\r\ndata: b\r\n"}, {"a", "b"}, S::reading},
      {"blanks around", {"   data: x  \t\n"}, {"x"}, S::reading},
      {"two blanks keep one", {"data:  x\n"}, {" x"}, S::reading},
      {"no blank after colon", {"data:x\n"}, {}, S::reading},
      {"nothing after colon", {"data:\ndata: \n"}, {}, S::reading},
      {"other fields and comments", {": keep-alive\nevent: delta\nid: 7\nretry: 10\ndata: y\n"}, {"y"}, S::reading},
      {"short lines", {"a\nab\n\n"}, {}, S::reading},
      {"done ends, rest dropped", {"data: a\ndata: [DONE]\ndata: b\n"}, {"a"}, S::done},
      {"done with crlf", {"data: [DONE]\r\n"}, {}, S::done},
      {"done split", {"data: [DO", "NE]\n"}, {}, S::done},
      {"done unterminated", {"data: [DONE]"}, {}, S::reading},
      {"unterminated last line", {"data: a\ndata: b"}, {"a"}, S::reading},
      {"character split across pieces", {"data: caf\xC3", "\xA9\n"}, {"caf\xC3\xA9"}, S::reading},
      {"four-byte character in three pieces", {"data: \xF0\x9F", "\x98", "\x80!\n"}, {"\xF0\x9F\x98\x80!"}, S::reading},
      {"malformed bytes", {"data: \xFF\n"}, {"\xEF\xBF\xBD"}, S::reading},
      {"unicode white space trimmed", {"\xE3\x80\x80" "data: z\xC2\xA0\n"}, {"z"}, S::reading},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One reader serves all pieces of a case because it holds the unfinished line between calls.
    EventLineReader reader;
    std::vector<std::string> chunks;
    S status = S::reading;
    for (const auto& piece : c.pieces) {
      status = reader.feed(piece, [&](std::string chunk) { chunks.push_back(std::move(chunk)); });
      if (status != S::reading) break;
    }
    EXPECT_EQ(chunks, c.chunks);
    EXPECT_EQ(status, c.status);
  }
}

TEST(EventLineReader, BoundsALineAtItsLimit) {
  // The limit counts the bytes before the line end: 6 for the prefix and 58 x make 64 and pass,
  // while 65 fails and gives no chunk. The line comes as 30 bytes and then the rest, so the count
  // has to carry over from one piece to the next.
  for (std::size_t length : {std::size_t{64}, std::size_t{65}}) {
    SCOPED_TRACE(length);
    EventLineReader reader(64);
    std::string line = "data: " + std::string(length - 6, 'x');
    std::vector<std::string> chunks;
    auto status = reader.feed(line.substr(0, 30), [&](std::string c) { chunks.push_back(c); });
    if (status == EventLineReader::Status::reading)
      status = reader.feed(line.substr(30) + "\n", [&](std::string c) { chunks.push_back(c); });
    EXPECT_EQ(status, length == 64 ? EventLineReader::Status::reading : EventLineReader::Status::line_too_long);
    EXPECT_EQ(chunks.size(), length == 64 ? 1u : 0u);
  }
  EventLineReader reader(64);
  // No line end is sent here: the reader has to give up as soon as the held bytes pass the limit,
  // or an endless line would grow without bound.
  EXPECT_EQ(reader.feed(std::string(65, 'x'), [](std::string) {}), EventLineReader::Status::line_too_long);
}

// Records each event as its name, a blank and the payload as JSON text, so that a whole run can be
// compared as a list of strings. The mutex lets a test read the list while a relay on another
// thread still emits.
class CapturingSink : public EventSink {
public:
  void emit(const std::string& event, Json payload, const std::optional<std::string>& target) override {
    std::lock_guard lock(mutex_);
    EXPECT_FALSE(target.has_value());
    events_.push_back(event + " " + payload.dump());
    // The hook runs with mutex_ held, so it must not call events() on the same sink: the mutex is
    // not recursive.
    if (on_emit) on_emit(event);
  }
  std::vector<std::string> events() const {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Set this before the relay starts, because the assignment takes no lock.
  std::function<void(const std::string&)> on_emit;

private:
  mutable std::mutex mutex_;
  std::vector<std::string> events_;
};

// The request keeps its real URL, so the host check still sees api.openai.com, while the
// connection goes to the local server. The extra CA file lets the server's certificate be accepted
// for that name.
Transport to(const TestHttpsServer& server) {
  Transport t;
  t.connect_to = server.address();
  t.extra_ca_file = TestHttpsServer::ca_file();
  t.use_proxy = false;
  return t;
}

ApiRequest chat(std::string method = "POST") {
  return ApiRequest{"https://api.openai.com/v1/chat/completions", std::move(method),
                    {{"Content-Type", "application/json"}, {"Authorization", "Bearer k"}},
                    std::string("{\"stream\":true}")};
}

// The default gap keeps the pieces apart in time; tests that do not depend on this pass 0 to run
// faster.
Scripted sse(Pieces pieces, std::chrono::milliseconds gap = std::chrono::milliseconds(40)) {
  Scripted s;
  s.headers = {{"Content-Type", "text/event-stream"}, {"X-Request-Id", "r1"}};
  s.pieces = std::move(pieces);
  s.chunked = true;
  s.gap = gap;
  return s;
}

// The relay hands over header names in lower case with their values unchanged: sse sends
// Content-Type and X-Request-Id, and the event has content-type and x-request-id.
const std::string kHeaders =
    R"(chat-stream-headers {"content-type":"text/event-stream","x-request-id":"r1","transfer-encoding":"chunked","connection":"close"})";
const std::string kDone = R"(chat-stream-done "")";

// The argument is JSON text that already has its quotes, so the chunk b is passed as "b" with the
// quotes included.
std::string chunk(const std::string& json_text) { return "chat-stream-chunk " + json_text; }

TEST(StreamChatRequest, RelaysPiecesAsEvents) {
  struct Case {
    const char* name;
    Pieces pieces;
    std::vector<std::string> events;
  };
  // Each case ends with exactly one chat-stream-done, whether the stream had a [DONE] marker or
  // just ended. An unterminated last line is dropped, and so is what follows the marker, in the
  // same piece or a later one.
  const Case cases[] = {
      {"lines split across pieces", {"data: {\"a\"", ":1}\nda", "ta: b\n"}, {kHeaders, chunk(R"("{\"a\":1}")"), chunk(R"("b")"), kDone}},
      {"crlf and comments", {": ping\r\n", "data: x\r\n\r\n", "event: e\r\n"}, {kHeaders, chunk(R"("x")"), kDone}},
      {"done ends the stream", {"data: a\ndata: [DONE]\ndata: late\n"}, {kHeaders, chunk(R"("a")"), kDone}},
      {"done then more pieces", {"data: [DONE]\r\n", "data: late\n"}, {kHeaders, kDone}},
      {"character split across pieces", {"data: caf\xC3", "\xA9\n"}, {kHeaders, chunk("\"caf\xC3\xA9\""), kDone}},
      {"unterminated last line", {"data: a\n", "data: b"}, {kHeaders, chunk(R"("a")"), kDone}},
      {"no marker", {"data: a\n"}, {kHeaders, chunk(R"("a")"), kDone}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TestHttpsServer server([&](const RecordedRequest&) { return sse(c.pieces); });
    CapturingSink sink;
    auto result = stream_chat_request(to(server), &sink, chat());
    ASSERT_TRUE(result.ok()) << result.error().message();
    // The result carries no data; all that the stream brought has gone through the sink.
    EXPECT_TRUE(result->is_null());
    EXPECT_EQ(sink.events(), c.events);
  }
}

TEST(StreamChatRequest, AlwaysPostsWithThePagesHeadersOnly) {
  TestHttpsServer server([](const RecordedRequest&) { return sse({"data: [DONE]\n"}); });
  CapturingSink sink;
  // GET is asked for on purpose: the relay ignores the method of the request and posts.
  ASSERT_TRUE(stream_chat_request(to(server), &sink, chat("GET")).ok());
  auto seen = server.requests().back();
  EXPECT_EQ(seen.method, "POST");
  EXPECT_EQ(seen.body, "{\"stream\":true}");
  EXPECT_EQ(seen.header("content-type"), "application/json");
  EXPECT_EQ(seen.header("authorization"), "Bearer k");
  // An HTTP client may add Expect by itself, and the request did not list it.
  EXPECT_FALSE(seen.has_header("expect"));
}

TEST(StreamChatRequest, ReportsAnErrorStatusThenDone) {
  struct Case {
    int status;
    std::string content_type, body, error;
  };
  // The payload is a JSON string that itself holds JSON, so quotes in the body are escaped twice.
  // In the 500 case the latin1 byte E9 arrives as UTF-8 C3 A9, which shows that the charset of the
  // content type is applied. The 301 is reported like any other error status, not followed. No
  // headers event is sent for these answers.
  for (const auto& c : {Case{404, "text/plain", "not here", R"({\"body\":\"not here\",\"status\":404})"},
                        Case{500, "text/plain; charset=latin1", "\xE9\"x\"\n", "{\\\"body\\\":\\\"\xC3\xA9\\\\\\\"x\\\\\\\"\\\\n\\\",\\\"status\\\":500}"},
                        Case{301, "text/plain", "moved", R"({\"body\":\"moved\",\"status\":301})"}}) {
    SCOPED_TRACE(c.status);
    TestHttpsServer server([&](const RecordedRequest&) {
      Scripted s;
      s.status = c.status;
      s.headers = {{"Content-Type", c.content_type}};
      s.pieces = {c.body};
      return s;
    });
    CapturingSink sink;
    stream_abort_flag = true;  // not consulted on this path; cleared at the start anyway
    auto result = stream_chat_request(to(server), &sink, chat());
    ASSERT_TRUE(result.ok()) << result.error().message();
    EXPECT_EQ(sink.events(), (std::vector<std::string>{"chat-stream-error \"" + c.error + "\"", kDone}));
  }
}

TEST(StreamChatRequest, ReportsABrokenReadThenDone) {
  TestHttpsServer server([](const RecordedRequest&) {
    // The second piece has no line end, so "par" must not show up as a chunk when the connection
    // drops.
    Scripted s = sse({"data: a\n", "data: par"});
    s.drop = true;
    return s;
  });
  CapturingSink sink;
  ASSERT_TRUE(stream_chat_request(to(server), &sink, chat()).ok());
  auto events = sink.events();
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0], kHeaders);
  EXPECT_EQ(events[1], chunk(R"("a")"));
  // The detail text depends on the network error, so only the start and the end of the event are
  // compared.
  EXPECT_EQ(events[2].rfind(R"(chat-stream-error "{\"detail\":\")", 0), 0u) << events[2];
  EXPECT_NE(events[2].find(R"(\",\"kind\":\"stream_io\"}")"), std::string::npos) << events[2];
  EXPECT_EQ(events[3], kDone);
}

TEST(StreamChatRequest, StopsAtTheNextPieceAfterAnAbort) {
  TestHttpsServer server([](const RecordedRequest&) {
    return sse({"data: first\n", "data: second\n", "data: third\n"}, std::chrono::milliseconds(150));
  });
  CapturingSink sink;
  // The hook runs inside emit, so the flag is set before the relay goes on to the second piece.
  // The gap of 150 ms keeps that piece from arriving together with the first. An abort is not an
  // error: chat-stream-done still follows.
  sink.on_emit = [](const std::string& event) {
    if (event == "chat-stream-chunk") abort_chat_stream();
  };
  ASSERT_TRUE(stream_chat_request(to(server), &sink, chat()).ok());
  EXPECT_EQ(sink.events(), (std::vector<std::string>{kHeaders, chunk(R"("first")"), kDone}));
}

TEST(StreamChatRequest, AbortWhileSendingEndsAtOnce) {
  TestHttpsServer server([](const RecordedRequest&) {
    // Aborting from the handler makes sure that the relay has already cleared the flag at its
    // start; an abort before the call would be wiped out. No headers event is expected, since the
    // answer had not come yet.
    abort_chat_stream();  // the relay has sent its request and waits for the answer
    return sse({"data: first\n", "data: second\n"});
  });
  CapturingSink sink;
  ASSERT_TRUE(stream_chat_request(to(server), &sink, chat()).ok());
  EXPECT_EQ(sink.events(), (std::vector<std::string>{kDone}));
}

TEST(StreamChatRequest, AnEarlierAbortDoesNotStopANewRequest) {
  TestHttpsServer server([](const RecordedRequest&) { return sse({"data: a\n"}); });
  abort_chat_stream();
  CapturingSink sink;
  ASSERT_TRUE(stream_chat_request(to(server), &sink, chat()).ok());
  EXPECT_EQ(sink.events(), (std::vector<std::string>{kHeaders, chunk(R"("a")"), kDone}));
  EXPECT_FALSE(stream_abort_flag);
}

TEST(StreamChatRequest, RefusesAnUnapprovedHostAndLeavesTheAbortFlag) {
  TestHttpsServer server([](const RecordedRequest&) { return sse({"data: a\n"}); });
  CapturingSink sink;
  // Set beforehand to show the order of steps: the host is checked before the flag is cleared, so
  // a refused request cannot cancel an abort meant for a running one.
  stream_abort_flag = true;
  ApiRequest req = chat();
  req.url = "https://evil.example/v1/chat/completions";
  auto result = stream_chat_request(to(server), &sink, req);
  ASSERT_FALSE(result.ok());
  EXPECT_EQ(result.error().message(),
            "Refusing stream request to unapproved host: https://evil.example/v1/chat/completions");
  EXPECT_TRUE(stream_abort_flag);
  EXPECT_TRUE(sink.events().empty());
  EXPECT_EQ(server.connections(), 0);
  // The flag is shared, so it is put back for the tests that follow.
  stream_abort_flag = false;
}

TEST(StreamChatRequest, FailsWithoutEventsWhenItCannotSend) {
  Transport nowhere;
  // Nothing is expected to listen on port 1, so the connection fails. The message names the URL of
  // the request, not this address.
  nowhere.connect_to = "127.0.0.1:1";
  nowhere.use_proxy = false;
  CapturingSink sink;
  auto result = stream_chat_request(nowhere, &sink, chat());
  ASSERT_FALSE(result.ok());
  const auto& text = result.error().message();
  EXPECT_EQ(text.rfind("Request failed: ", 0), 0u) << text;
  EXPECT_NE(text.find(" (url: https://api.openai.com/v1/chat/completions)"), std::string::npos) << text;
  EXPECT_TRUE(sink.events().empty());

  ApiRequest bad = chat();
  // A line break inside a value would start a new header line, and this request too ends in an
  // error with no event.
  bad.headers.emplace_back("X-Bad", "a\r\nb");
  EXPECT_FALSE(stream_chat_request(nowhere, &sink, bad).ok());
  EXPECT_TRUE(sink.events().empty());
}

TEST(StreamChatRequest, ANewRequestSilencesAnOlderOne) {
  // These locals are declared before the server so that they outlive it, because its handler
  // refers to them.
  std::mutex mutex;
  std::condition_variable changed;
  bool second_done = false;
  TestHttpsServer server([&](const RecordedRequest& r) {
    if (r.target == "/v1/old") {
      Scripted s = sse({"data: old-1\n", "data: old-2\n", "data: [DONE]\n"});
      // Pieces count from 0, so the old stream sends old-1 and is then held until the second
      // request has finished. The 5 s limit keeps a failed run from hanging.
      s.before_piece = [&](std::size_t piece) {
        if (piece != 1) return;
        std::unique_lock lock(mutex);
        changed.wait_for(lock, std::chrono::seconds(5), [&] { return second_done; });
      };
      return s;
    }
    return sse({"data: new\n"});
  });
  CapturingSink old_sink, new_sink;
  bool old_started = false;
  old_sink.on_emit = [&](const std::string& event) {
    if (event != "chat-stream-chunk") return;
    std::lock_guard lock(mutex);
    old_started = true;
    changed.notify_all();
  };
  ApiRequest old_req = chat();
  old_req.url = "https://api.openai.com/v1/old";
  std::thread old_relay([&] { EXPECT_TRUE(stream_chat_request(to(server), &old_sink, old_req).ok()); });
  {
    std::unique_lock lock(mutex);
    // Waiting for the first chunk proves that the old relay is running before the new request
    // replaces it; started the other way round, the new one would be silenced.
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(5), [&] { return old_started; }));
  }
  ASSERT_TRUE(stream_chat_request(to(server), &new_sink, chat()).ok());
  {
    std::lock_guard lock(mutex);
    second_done = true;
    changed.notify_all();
  }
  old_relay.join();
  // The old stream was released and sent its rest, yet nothing more was emitted, not even
  // chat-stream-done, which the page could take for the end of the new request.
  EXPECT_EQ(old_sink.events(), (std::vector<std::string>{kHeaders, chunk(R"("old-1")")}));
  EXPECT_EQ(new_sink.events(), (std::vector<std::string>{kHeaders, chunk(R"("new")"), kDone}));
}

// A server whose stream sends its first piece and then nothing until the
// test ends (or 10 s pass): a half-open connection.
class StalledStream {
public:
  StalledStream()
      : server_([this](const RecordedRequest& r) {
          // Only the chat path stalls. Another path is answered at once, so a test can run a
          // second request while the first one hangs.
          if (r.target != "/v1/chat/completions") return sse({"data: new\n"}, std::chrono::milliseconds(0));
          Scripted s = sse({"data: first\n", "data: never\n"}, std::chrono::milliseconds(0));
          s.before_piece = [this](std::size_t piece) {
            if (piece == 0) return;
            std::unique_lock lock(mutex_);
            released_.wait_for(lock, std::chrono::seconds(10), [this] { return release_; });
          };
          return s;
        }) {}
  // The handler may still be waiting, so it is released here, before the members are destroyed.
  // Setting the flag under the lock keeps the waiter from missing the notification.
  ~StalledStream() {
    {
      std::lock_guard lock(mutex_);
      release_ = true;
    }
    released_.notify_all();
  }
  const TestHttpsServer& server() const { return server_; }

private:
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  // Declared last and so destroyed first, while the mutex and the condition that its handler uses
  // still exist.
  TestHttpsServer server_;
};

// Starts a relay; the future gets its result.
std::future<Result<Json>> start_relay(const Transport& transport, EventSink* sink, const ApiRequest& req,
                                      std::chrono::milliseconds idle = kStreamIdleLimit) {
  // A promise can only be moved, so the shared pointer makes the callback copyable and keeps the
  // promise alive after this function returns. The callback may run only once, since a second
  // set_value throws.
  auto ended = std::make_shared<std::promise<Result<Json>>>();
  auto future = ended->get_future();
  start_stream_chat_request(transport, sink, req, [ended](Result<Json> r) { ended->set_value(std::move(r)); },
                            idle);
  return future;
}

// Looks every 10 ms for up to 5 s. Only the start of the recorded text is compared, so a name such
// as chat-stream-chunk matches whatever its payload.
bool wait_for_event(CapturingSink& sink, const std::string& event) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) {
    for (const auto& e : sink.events())
      if (e.rfind(event, 0) == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

TEST(StreamChatRequest, AStreamWithNoByteForTheIdleLimitEndsAsABrokenRead) {
  StalledStream stalled;
  CapturingSink sink;
  // Long enough for a busy machine to send the first piece in time.
  auto ended = start_relay(to(stalled.server()), &sink, chat(), std::chrono::milliseconds(1500));
  // The limit of 1500 ms appears in the event as 1.5 s. It must strike well before the server lets
  // go after 10 s, or the piece "never" would arrive.
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  EXPECT_TRUE(ended.get().ok());
  EXPECT_EQ(sink.events(),
            (std::vector<std::string>{kHeaders, chunk(R"("first")"),
                                      R"(chat-stream-error "{\"detail\":\"no data received for 1.5 s\",\"kind\":\"stream_io\"}")",
                                      kDone}));
}

TEST(StreamChatRequest, AnAbortEndsAStalledStreamAtOnce) {
  StalledStream stalled;
  CapturingSink sink;
  auto ended = start_relay(to(stalled.server()), &sink, chat());
  // Abort only once a chunk is there; earlier, the relay might not have started and would clear
  // the flag.
  ASSERT_TRUE(wait_for_event(sink, "chat-stream-chunk"));
  abort_chat_stream();
  // The 2 s are far below the 10 s for which the server holds the stream, so the abort itself must
  // have ended the transfer, without waiting for another piece.
  ASSERT_EQ(ended.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_TRUE(ended.get().ok());
  EXPECT_EQ(sink.events(), (std::vector<std::string>{kHeaders, chunk(R"("first")"), kDone}));
}

TEST(StreamChatRequest, ANewRequestEndsTheTransferOfAnOlderOne) {
  StalledStream stalled;
  CapturingSink old_sink, new_sink;
  ApiRequest old_req = chat();
  auto old_ended = start_relay(to(stalled.server()), &old_sink, old_req);
  ASSERT_TRUE(wait_for_event(old_sink, "chat-stream-chunk"));
  ApiRequest new_req = chat();
  new_req.url = "https://api.openai.com/v1/new";
  ASSERT_TRUE(stream_chat_request(to(stalled.server()), &new_sink, new_req).ok());
  // The old stream gets no further piece at which it could notice that it was replaced, so the new
  // request has to break off its transfer. As it was replaced and not aborted, it sends no
  // chat-stream-done.
  ASSERT_EQ(old_ended.wait_for(std::chrono::seconds(2)), std::future_status::ready);
  EXPECT_TRUE(old_ended.get().ok());
  EXPECT_EQ(old_sink.events(), (std::vector<std::string>{kHeaders, chunk(R"("first")")}));
  EXPECT_EQ(new_sink.events(), (std::vector<std::string>{kHeaders, chunk(R"("new")"), kDone}));
}

TEST(StreamChatRequest, KeepsTheFirstMegabyteOfAnErrorBody) {
  TestHttpsServer server([](const RecordedRequest&) {
    Scripted s;
    s.status = 500;
    s.chunked = true;
    // Three times the limit is sent, and exactly one limit's worth must be kept.
    s.pieces.assign(3, std::string(kMaxStreamErrorBody, 'e'));
    return s;
  });
  CapturingSink sink;
  ASSERT_TRUE(stream_chat_request(to(server), &sink, chat()).ok());
  auto events = sink.events();
  ASSERT_EQ(events.size(), 2u);
  // The text after the first blank is parsed twice: first to the JSON string, then to the object
  // inside it.
  auto error = Json::parse(Json::parse(events[0].substr(events[0].find(' ') + 1)).get<std::string>());
  EXPECT_EQ(error["body"].get<std::string>(), std::string(kMaxStreamErrorBody, 'e'));
  EXPECT_EQ(error["status"], 500);
}

TEST(StreamChatRequest, ALineOverTheLimitIsReportedAsTooLong) {
  TestHttpsServer server([](const RecordedRequest&) {
    // With its prefix the second line is 6 bytes over the limit, and it has no line end. The chunk
    // before it stays delivered, and the error is followed by chat-stream-done.
    return sse({"data: a\n", "data: " + std::string(kMaxStreamLine, 'x')}, std::chrono::milliseconds(0));
  });
  CapturingSink sink;
  ASSERT_TRUE(stream_chat_request(to(server), &sink, chat()).ok());
  EXPECT_EQ(sink.events(),
            (std::vector<std::string>{kHeaders, chunk(R"("a")"),
                                      R"(chat-stream-error "{\"detail\":\"line longer than 4194304 bytes\",\"kind\":\"line_too_long\"}")",
                                      kDone}));
}

}  // namespace
}  // namespace tvk::net

// stream_chat_request and abort_chat_stream: one streamed chat answer
// relayed to the page as "chat-stream-…" events, one per data line.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "commands/api_request.h"
#include "commands/call.h"
#include "core/result.h"
#include "net/http_client.h"
#include "net/text_decode.h"

namespace tvk::net {

// A line longer than this ends the stream rather than growing the buffer.
inline constexpr std::size_t kMaxStreamLine = 4 * 1024 * 1024;
// The part of an error answer's body that is kept.
inline constexpr std::size_t kMaxStreamErrorBody = 1024 * 1024;
// A stream quiet for this long is ended as a broken read; longer than the
// page's own two-minute wait, so the page's message comes first.
inline constexpr std::chrono::milliseconds kStreamIdleLimit{150'000};

// Turns body pieces into the payloads of "data: " lines.
class EventLineReader {
public:
  enum class Status { reading, done, line_too_long };

  explicit EventLineReader(std::size_t max_line = kMaxStreamLine) : max_line_(max_line) {}

  // Decodes `piece` (a character split across pieces comes out whole) and
  // hands every complete data line's payload to `on_chunk`, in order. Stops
  // at the end marker; what follows it is dropped.
  Status feed(std::string_view piece, const std::function<void(std::string)>& on_chunk);

private:
  Utf8Decoder decoder_;
  std::string buffer_;
  std::size_t max_line_;
};

// Trims Unicode White_Space at both ends of UTF-8 text.
std::string_view trim_white_space(std::string_view text);

// Starts the relay and returns at once; `done` gets null once the stream
// has ended, or the refusal or send failure. A new relay ends the transfers
// of older ones, silently.
void start_stream_chat_request(const Transport& transport, EventSink* events, const ApiRequest& req,
                               Completion done, std::chrono::milliseconds idle_limit = kStreamIdleLimit);
// The same, waiting for the end.
Result<Json> stream_chat_request(const Transport& transport, EventSink* events, const ApiRequest& req,
                                 std::chrono::milliseconds idle_limit = kStreamIdleLimit);
// Sets the abort flag and ends every running relay at once, each with
// "chat-stream-done".
void abort_chat_stream();

// Set by abort_chat_stream, cleared when a stream request passes its checks,
// read once per piece of a streamed answer.
extern std::atomic<bool> stream_abort_flag;

}  // namespace tvk::net

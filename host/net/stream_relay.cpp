#include "net/stream_relay.h"

#include <cstdint>
#include <mutex>

#include <fmt/format.h>

#include "net/url_checks.h"

namespace tvk::net {

namespace {

// Decodes the code point that starts at `s[i]` (valid UTF-8) and its length.
std::uint32_t code_point_at(std::string_view s, std::size_t i, std::size_t& length) {
  auto c = static_cast<unsigned char>(s[i]);
  length = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
  if (i + length > s.size()) {
    length = 1;
    return c;
  }
  std::uint32_t cp = length == 1 ? c : c & (0x7F >> length);
  for (std::size_t k = 1; k < length; ++k) cp = cp << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  return cp;
}

bool is_white_space(std::uint32_t cp) {
  return (cp >= 0x09 && cp <= 0x0D) || cp == 0x20 || cp == 0x85 || cp == 0xA0 || cp == 0x1680 ||
         (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 || cp == 0x2029 || cp == 0x202F ||
         cp == 0x205F || cp == 0x3000;
}

// A new relay silences every older one: events go out only while the relay
// is the newest, checked and emitted under one lock so that no late event
// of an old relay can slip in after the new one has started.
std::mutex relay_mutex;
std::uint64_t newest_relay = 0;

class RelayEvents {
public:
  explicit RelayEvents(EventSink* sink) : sink_(sink) {
    std::lock_guard lock(relay_mutex);
    generation_ = ++newest_relay;
    stream_abort_flag = false;
  }

  // False when a newer relay has started: nothing was emitted.
  bool emit(const char* name, Json payload) {
    std::lock_guard lock(relay_mutex);
    if (generation_ != newest_relay) return false;
    if (sink_ != nullptr) sink_->emit(name, std::move(payload));
    return true;
  }

private:
  EventSink* sink_;
  std::uint64_t generation_ = 0;
};

std::string compact(const Json& value) {
  return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

std::string stream_io_error(std::string_view detail) {
  Json error = Json::object();
  error["detail"] = detail;
  error["kind"] = "stream_io";
  return compact(error);
}

}  // namespace

std::string_view trim_white_space(std::string_view text) {
  while (!text.empty()) {
    std::size_t length = 0;
    if (!is_white_space(code_point_at(text, 0, length))) break;
    text.remove_prefix(length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t length = 0;
    if (!is_white_space(code_point_at(text, start, length))) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

EventLineReader::Status EventLineReader::feed(std::string_view piece,
                                              const std::function<void(std::string)>& on_chunk) {
  std::size_t scan_from = buffer_.size();
  decoder_.feed(piece, buffer_);
  std::size_t line_start = 0;
  Status status = Status::reading;
  for (;;) {
    std::size_t newline = buffer_.find('\n', scan_from);
    if (newline == std::string::npos) break;
    std::string_view raw(buffer_.data() + line_start, newline - line_start);
    line_start = scan_from = newline + 1;
    if (raw.size() > max_line_) {
      status = Status::line_too_long;
      break;
    }
    std::string_view line = trim_white_space(raw);
    if (line.empty()) continue;
    if (line == "data: [DONE]") {
      status = Status::done;
      break;
    }
    if (line.size() < 6) continue;
    if (line.substr(0, 6) == "data: ") on_chunk(std::string(line.substr(6)));
  }
  if (status != Status::reading) {
    buffer_.clear();
    return status;
  }
  buffer_.erase(0, line_start);
  return buffer_.size() > max_line_ ? Status::line_too_long : Status::reading;
}

Result<Json> stream_chat_request(const Transport& transport, EventSink* sink, const ApiRequest& req) {
  auto url = parse_url(req.url);
  if (!url || !is_allowed_api_url(*url))
    return Error::format("Refusing stream request to unapproved host: {}", req.url);
  RelayEvents events(sink);

  ResponseHead head;
  bool streaming = false;  // a 2xx answer
  bool ended = false;      // "chat-stream-done" has gone out, or we were silenced
  std::string error_body;
  EventLineReader reader;

  auto end_with = [&](std::optional<std::string> error) {
    if (error) events.emit("chat-stream-error", Json(*error));
    events.emit("chat-stream-done", Json(""));
    ended = true;
  };
  auto on_head = [&](const ResponseHead& h) {
    head = h;
    streaming = h.status >= 200 && h.status <= 299;
    if (streaming && !events.emit("chat-stream-headers", h.filtered_headers())) ended = true;
  };
  auto on_body = [&](std::string_view piece) {
    if (!streaming) {
      error_body.append(piece);
      return true;
    }
    if (ended) return false;
    if (stream_abort_flag) {
      end_with(std::nullopt);
      return false;
    }
    bool silenced = false;
    auto status = reader.feed(piece, [&](std::string chunk) {
      if (!silenced && !events.emit("chat-stream-chunk", Json(std::move(chunk)))) silenced = true;
    });
    if (silenced) {
      ended = true;
      return false;
    }
    if (status == EventLineReader::Status::done) end_with(std::nullopt);
    if (status == EventLineReader::Status::line_too_long)
      end_with(stream_io_error(fmt::format("line longer than {} bytes", kMaxStreamLine)));
    return status == EventLineReader::Status::reading;
  };

  TransferOptions options;
  options.allow_redirect = [](const Url& next) { return is_allowed_api_url(next); };
  auto outcome = perform(transport, WireRequest{*url, "POST", req.headers, req.body, nullptr},
                         options, on_head, on_body);
  if (!outcome.head_received)
    return Error::format("Request failed: {} (url: {})", *outcome.error, req.url);
  if (streaming) {
    if (!ended) {
      bool broken = outcome.error && !stream_abort_flag;
      end_with(broken ? std::optional(stream_io_error(*outcome.error)) : std::nullopt);
    }
    return Json(nullptr);
  }
  Json error = Json::object();
  error["body"] = outcome.error ? std::string() : decode_text(error_body, charset_of(head.content_type()));
  error["status"] = head.status;
  end_with(compact(error));
  return Json(nullptr);
}

std::atomic<bool> stream_abort_flag{false};

void abort_chat_stream() { stream_abort_flag = true; }

}  // namespace tvk::net

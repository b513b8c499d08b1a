#include "net/stream_relay.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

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

namespace {

// One running relay. Its events go out only while it is the newest, checked
// and emitted under one lock so that no late event of an old relay can slip
// in after a new one has started. A new relay also ends the transfers of
// the older ones, and an abort ends every running one at once.
struct Relay {
  EventSink* sink = nullptr;
  std::uint64_t generation = 0;
  TransferRef transfer;
};

// Guards the generations and the emits; a sink may call back into
// abort_chat_stream, so the list of running relays has a lock of its own,
// always taken after this one.
std::mutex relay_mutex;
std::uint64_t newest_relay = 0;
std::mutex running_mutex;
std::vector<std::weak_ptr<Relay>> running_relays;

// Registers `relay` as the newest and answers the older ones to end.
std::vector<TransferRef> begin_relay(const std::shared_ptr<Relay>& relay) {
  std::vector<TransferRef> older;
  std::lock_guard lock(relay_mutex);
  relay->generation = ++newest_relay;
  stream_abort_flag = false;
  std::lock_guard running(running_mutex);
  for (const auto& weak : running_relays)
    if (auto r = weak.lock(); r && r->transfer) older.push_back(r->transfer);
  std::erase_if(running_relays, [](const auto& weak) { return weak.expired(); });
  running_relays.push_back(relay);
  return older;
}

void forget_relay(const Relay* relay) {
  std::lock_guard lock(running_mutex);
  std::erase_if(running_relays, [&](const auto& weak) {
    auto r = weak.lock();
    return !r || r.get() == relay;
  });
}

// False when a newer relay has started: nothing was emitted.
bool emit(const Relay& relay, const char* name, Json payload) {
  std::lock_guard lock(relay_mutex);
  if (relay.generation != newest_relay) return false;
  if (relay.sink != nullptr) relay.sink->emit(name, std::move(payload));
  return true;
}

std::string line_too_long_error() {
  Json error = Json::object();
  error["detail"] = fmt::format("line longer than {} bytes", kMaxStreamLine);
  error["kind"] = "line_too_long";
  return compact(error);
}

}  // namespace

void start_stream_chat_request(const Transport& transport, EventSink* sink, const ApiRequest& req,
                               Completion done, std::chrono::milliseconds idle_limit) {
  auto url = parse_url(req.url);
  if (!url || !is_allowed_api_url(*url))
    return done(Error::format("Refusing stream request to unapproved host: {}", req.url));
  auto relay = std::make_shared<Relay>();
  relay->sink = sink;

  // What the relay keeps between callbacks, all on the network thread.
  struct State {
    bool streaming = false;  // a 2xx answer
    bool ended = false;      // "chat-stream-done" has gone out, or we were silenced
    ResponseHead head;
    std::string error_body;
    EventLineReader reader;
  };
  auto state = std::make_shared<State>();
  auto end_with = [relay, state](std::optional<std::string> error) {
    if (error) emit(*relay, "chat-stream-error", Json(*error));
    emit(*relay, "chat-stream-done", Json(""));
    state->ended = true;
  };

  TransferHandlers handlers;
  handlers.on_head = [relay, state, end_with](const ResponseHead& h) {
    state->head = h;
    state->streaming = h.status >= 200 && h.status <= 299;
    // An abort may land while the answer is on its way, before its cancel
    // reaches the network thread; nothing of that answer goes out.
    if (stream_abort_flag) {
      end_with(std::nullopt);
      return false;
    }
    if (state->streaming && !emit(*relay, "chat-stream-headers", h.filtered_headers())) {
      state->ended = true;
      return false;
    }
    return true;
  };
  handlers.on_body = [relay, state, end_with](std::string_view piece) {
    if (!state->streaming) {
      // Enough for any error the gateway sends; the rest is not read.
      state->error_body.append(piece.substr(0, kMaxStreamErrorBody - state->error_body.size()));
      return state->error_body.size() < kMaxStreamErrorBody;
    }
    if (state->ended) return false;
    if (stream_abort_flag) {
      end_with(std::nullopt);
      return false;
    }
    bool silenced = false;
    auto status = state->reader.feed(piece, [&](std::string chunk) {
      if (!silenced && !emit(*relay, "chat-stream-chunk", Json(std::move(chunk)))) silenced = true;
    });
    if (silenced) {
      state->ended = true;
      return false;
    }
    if (status == EventLineReader::Status::done) end_with(std::nullopt);
    if (status == EventLineReader::Status::line_too_long) end_with(line_too_long_error());
    return status == EventLineReader::Status::reading;
  };
  handlers.on_end = [relay, state, end_with, done = std::move(done), url_text = req.url](
                        TransferOutcome outcome) {
    forget_relay(relay.get());
    if (!outcome.head_received && !outcome.cancelled)
      return done(Error::format("Request failed: {} (url: {})", *outcome.error, url_text));
    if (!state->ended) {
      if (outcome.cancelled || state->streaming) {
        bool broken = outcome.error && !outcome.cancelled && !stream_abort_flag;
        end_with(broken ? std::optional(stream_io_error(*outcome.error)) : std::nullopt);
      } else {
        Json error = Json::object();
        error["body"] = outcome.error ? std::string()
                                      : decode_text(state->error_body, charset_of(state->head.content_type()));
        error["status"] = state->head.status;
        end_with(compact(error));
      }
    }
    done(Json(nullptr));
  };

  TransferOptions options;
  options.allow_redirect = [](const Url& next) { return is_allowed_api_url(next); };
  options.idle_timeout = idle_limit;
  for (const auto& older : begin_relay(relay)) cancel_transfer(older);
  auto transfer = start_transfer(transport, WireRequest{*url, "POST", req.headers, req.body, nullptr},
                                 std::move(options), std::move(handlers));
  bool stale = false;
  {
    std::lock_guard lock(relay_mutex);
    std::lock_guard running(running_mutex);
    relay->transfer = transfer;
    // An abort or a newer relay that came before the transfer was known.
    stale = relay->generation != newest_relay || stream_abort_flag;
  }
  if (stale) cancel_transfer(transfer);
}

std::atomic<bool> stream_abort_flag{false};

Result<Json> stream_chat_request(const Transport& transport, EventSink* sink, const ApiRequest& req,
                                 std::chrono::milliseconds idle_limit) {
  return wait_for([&](Completion done) {
    start_stream_chat_request(transport, sink, req, std::move(done), idle_limit);
  });
}

void abort_chat_stream() {
  std::vector<TransferRef> running;
  {
    std::lock_guard lock(running_mutex);
    stream_abort_flag = true;
    for (const auto& weak : running_relays)
      if (auto r = weak.lock(); r && r->transfer) running.push_back(r->transfer);
  }
  for (const auto& transfer : running) cancel_transfer(transfer);
}

}  // namespace tvk::net

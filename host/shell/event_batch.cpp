#include "shell/event_batch.h"

#include <glib.h>

#include <utility>

namespace tvk {

namespace {

constexpr std::string_view kChunkEvent = "chat-stream-chunk";

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

// A payload may travel as a bare line when the page can split it back out
// unchanged and the script call can carry it as text.
bool is_plain_line(const std::string& text) {
  return text.find('\n') == std::string::npos &&
         g_utf8_validate_len(text.data(), text.size(), nullptr);  // also refuses NUL
}

}  // namespace

EventBatch::Encoded EventBatch::encode(std::string_view event, const Json& payload) {
  if (event == kChunkEvent && payload.is_string()) {
    const auto& text = payload.get_ref<const std::string&>();
    if (is_plain_line(text)) return {event, text, true};
  }
  return {event, json_text(payload), false};
}

void EventBatch::add_line(std::string_view line) {
  if (line_count_ > 0) lines_ += '\n';
  lines_ += line;
  ++line_count_;
  ++run_;
}

void EventBatch::add(const Encoded& item) {
  ++count_;
  if (item.line) {
    add_line(item.text);
    return;
  }
  close_run();
  if (!items_.empty()) items_ += ',';
  items_ += "{\"event\":";
  items_ += json_text(Json(item.event));
  items_ += ",\"payload\":";
  items_ += item.text;
  items_ += '}';
}

void EventBatch::append(const EventBatch& other) {
  if (!other.items_.empty()) {
    close_run();
    if (!items_.empty()) items_ += ',';
    items_ += other.items_;
  }
  // The lines keep their order whatever the runs: ours first, then other's,
  // whose open run (usually all of it) continues ours when it has no items.
  if (other.line_count_ > 0) {
    if (line_count_ > 0) lines_ += '\n';
    lines_ += other.lines_;
    line_count_ += other.line_count_;
    run_ += other.run_;
  }
  count_ += other.count_;
}

void EventBatch::append(EventBatch&& other) {
  // Batches of a fast stream run to megabytes: take them over whole when we can.
  if (empty()) {
    *this = std::move(other);
    other = {};
  } else {
    append(other);
  }
}

void EventBatch::close_run() {
  if (run_ == 0) return;
  if (!items_.empty()) items_ += ',';
  items_ += "{\"event\":\"chat-stream-chunk\",\"count\":";
  items_ += std::to_string(run_);
  items_ += '}';
  run_ = 0;
}

EventBatch::Texts EventBatch::take() {
  close_run();
  Texts out;
  out.events.reserve(items_.size() + 2);
  out.events += '[';
  out.events += items_;
  out.events += ']';
  out.lines = std::exchange(lines_, {});
  items_.clear();
  line_count_ = 0;
  count_ = 0;
  return out;
}

}  // namespace tvk

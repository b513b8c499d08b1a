#include "shell/event_batch.h"

namespace tvk {

namespace {

constexpr std::string_view kChunkEvent = "chat-stream-chunk";

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

void append_item(std::string& items, std::string_view item) {
  if (!items.empty()) items += ',';
  items += item;
}

}  // namespace

EventBatch::Encoded EventBatch::encode(std::string_view event, const Json& payload) {
  bool line = event == kChunkEvent && payload.is_string() &&
              payload.get_ref<const std::string&>().find('\n') == std::string::npos;
  return {event, json_text(payload), line};
}

void EventBatch::add(const Encoded& item) {
  ++count_;
  if (item.line) {
    if (run_open_) run_ += "\\n";
    run_.append(item.payload, 1, item.payload.size() - 2);  // without the quotes
    run_open_ = true;
    return;
  }
  close_run();
  if (!items_.empty()) items_ += ',';
  items_ += "{\"event\":";
  items_ += json_text(Json(item.event));
  items_ += ",\"payload\":";
  items_ += item.payload;
  items_ += '}';
}

void EventBatch::append(const EventBatch& other) {
  if (!other.items_.empty()) {
    close_run();
    append_item(items_, other.items_);
  }
  if (other.run_open_) {
    // Usually all of `other`: a streamed answer continues our open run.
    if (run_open_) run_ += "\\n";
    run_ += other.run_;
    run_open_ = true;
  }
  count_ += other.count_;
}

void EventBatch::close_run() {
  if (!run_open_) return;
  if (!items_.empty()) items_ += ',';
  items_ += "{\"event\":\"chat-stream-chunk\",\"lines\":\"";
  items_ += run_;
  items_ += "\"}";
  run_.clear();
  run_open_ = false;
}

std::string EventBatch::take() {
  close_run();
  std::string out;
  out.reserve(items_.size() + 2);  // these texts run to megabytes: one copy
  out += '[';
  out += items_;
  out += ']';
  items_.clear();
  count_ = 0;
  return out;
}

}  // namespace tvk

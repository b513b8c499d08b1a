#include "shell/event_batch.h"

namespace tvk {

namespace {

constexpr const char* kChunkEvent = "chat-stream-chunk";

std::string json_text(const Json& value) { return value.dump(-1, ' ', false, Json::error_handler_t::replace); }

}  // namespace

void EventBatch::add(const std::string& event, const Json& payload) {
  ++count_;
  if (event == kChunkEvent && payload.is_string() &&
      payload.get_ref<const std::string&>().find('\n') == std::string::npos) {
    std::string quoted = json_text(payload);
    if (run_open_) run_ += "\\n";
    run_.append(quoted, 1, quoted.size() - 2);
    run_open_ = true;
    return;
  }
  close_run();
  if (!items_.empty()) items_ += ',';
  items_ += "{\"event\":";
  items_ += json_text(event);
  items_ += ",\"payload\":";
  items_ += json_text(payload);
  items_ += '}';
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
  std::string out = "[" + items_ + "]";
  items_.clear();
  count_ = 0;
  return out;
}

}  // namespace tvk

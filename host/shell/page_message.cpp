#include "shell/page_message.h"

#include <fmt/format.h>

#include "core/json_nesting.h"

namespace tvk {

Result<void> read_page_message(std::string_view text, Call& call, Json* answer_to) {
  // Copying or serialising a payload recurses; a deep one must not get that far.
  if (nested_deeper_than(text))
    return Error::format("Refusing a call nested deeper than {} levels", kMaxPayloadNesting);
  Json message = Json::parse(text, nullptr, false);
  if (!message.is_object()) return Error("malformed call");
  if (auto id = message.find("id"); id != message.end()) {
    if (!id->is_number() && !id->is_string()) return Error("malformed call");
    if (answer_to) *answer_to = *id;
  }
  if (!message.contains("cmd") || !message["cmd"].is_string()) {
    return Error("malformed call");
  }
  call.name = message["cmd"].get<std::string>();
  if (auto bytes = message.find("bytes"); bytes != message.end() && bytes->is_array()) {
    Bytes raw;
    raw.reserve(bytes->size());
    for (const auto& b : *bytes) {
      // Our own bridge script sends 0–255 only; anything else is not a call.
      if (!b.is_number_integer() || b.get<std::int64_t>() < 0 || b.get<std::int64_t>() > 255) {
        return Error("malformed call");
      }
      raw.push_back(static_cast<std::uint8_t>(b.get<std::int64_t>()));
    }
    call.payload = std::move(raw);
  } else if (auto payload = message.find("payload"); payload != message.end()) {
    call.payload = std::move(*payload);
  } else {
    call.payload = Json::object();
  }
  return {};
}

}  // namespace tvk

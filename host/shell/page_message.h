// Reading a page's message: a JSON object naming the command, with a JSON
// payload or raw bytes.
#pragma once

#include <string_view>

#include "commands/call.h"
#include "core/result.h"

namespace tvk {

// Fills in the call's name and payload; a message nested deeper than
// kMaxPayloadNesting is refused before it is parsed, and anything else that
// our bridge never sends is "malformed call".
Result<void> read_page_message(std::string_view text, Call& call);

}  // namespace tvk

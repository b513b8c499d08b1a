// Reading a page's message: a JSON object naming the command, with a JSON
// payload or raw bytes.
#pragma once

#include <string_view>

#include "commands/call.h"
#include "core/json.h"
#include "core/result.h"

namespace tvk {

// Fills in the call's name and payload; a message nested deeper than
// kMaxPayloadNesting is refused before it is parsed, and anything else that
// our bridge never sends is "malformed call". `answer_to`, when given, gets
// the message's "id" (a number or a text), which the answer is to name, or
// null for a message without one; it is set as soon as the id is read, so a
// call refused after that is still answered to it.
Result<void> read_page_message(std::string_view text, Call& call, Json* answer_to = nullptr);

}  // namespace tvk

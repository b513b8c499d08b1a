// How deep JSON text nests, read from the text itself: a payload is checked
// before it is parsed, so nothing that copies or serialises it recursively
// ever sees one deep enough to exhaust the stack.
#pragma once

#include <cstddef>
#include <string_view>

namespace tvk {

// Far more than any call of the page needs, far less than a thread's stack.
inline constexpr std::size_t kMaxPayloadNesting = 256;

// Whether arrays and objects in `json_text` nest deeper than `limit`.
// Brackets inside strings do not count; the text need not be valid JSON.
bool nested_deeper_than(std::string_view json_text, std::size_t limit = kMaxPayloadNesting);

}  // namespace tvk

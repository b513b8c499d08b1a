/*
 * Scans the text once, tracking open brackets and whether it is inside a string, where a backslash
 * shields the next character from ending it.
 */
#include "core/json_nesting.h"

namespace tvk {

bool nested_deeper_than(std::string_view json_text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : json_text) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, "[[[" returns true at the third bracket.
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // The check above keeps a stray closing bracket from wrapping the unsigned depth.
      --depth;
    }
  }
  return false;
}

}  // namespace tvk

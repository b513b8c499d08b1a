/*
 * Builds error texts from errno codes: code 2 with "open" gives "open: No such file or directory
 * (os error 2)" on Linux.
 */
#include "core/result.h"

#include <locale.h>

#include <fmt/format.h>

namespace tvk {

std::string Error::os_error_text(int code) {
  // Created once and kept for the process lifetime.
  static locale_t c_locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
  const char* text = c_locale ? strerror_l(code, c_locale) : "Unknown error";
  return fmt::format("{} (os error {})", text, code);
}

Error Error::from_errno(int code, std::string_view what) {
  if (what.empty()) return Error(os_error_text(code));
  return Error(fmt::format("{}: {}", what, os_error_text(code)));
}

}  // namespace tvk

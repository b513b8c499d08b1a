// Opening an http(s) address in the user's default browser.
#pragma once

#include <string>
#include <string_view>

#include "core/result.h"

namespace tvk::platform {

// The checks before any hand-off, in order: the address parses, its scheme
// is http or https, and the text as given holds none of the characters that
// a shell or a command line would read specially.
Result<void> check_external_url(std::string_view url);

// Starts `program` (found on PATH) with one argument: no shell, no console,
// no waiting. The error is the system's text.
Result<void> launch_with_argument(const char* program, std::string_view argument);

// The checks, then `launcher` (found on PATH) started with the address as its
// only argument, without a shell and without waiting for it.
Result<void> open_external_url(std::string_view url, const char* launcher = "xdg-open");

}  // namespace tvk::platform

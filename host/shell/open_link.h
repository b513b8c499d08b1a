#pragma once

#include <string>

#include "core/result.h"

namespace tvk {

// Hands an http, https, mailto or tel address to the desktop's default
// handler. The address is one argument of the launcher, never shell text.
Result<void> open_with_default_handler(const std::string& address);

}  // namespace tvk

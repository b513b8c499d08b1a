// The window service: operations on one GTK window.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "commands/call.h"
#include "core/result.h"

namespace tvk {

// Runs `operation` ("minimize", "inner_size", …) on `window`. Positions and
// sizes are in logical pixels. Unknown operations are the caller's concern.
Result<Json> window_operation(GtkWindow* window, std::string_view operation, const Json& args);

// Monitor and cursor queries, which need no particular window.
Result<Json> monitor_operation(GtkWindow* window, std::string_view operation, const Json& args);

}  // namespace tvk

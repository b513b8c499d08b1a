// The dialog service: native file choosers and message boxes. Every dialog
// is modal to its window but never blocks the main loop; the answer arrives
// through `reply` when the user is done.
#pragma once

#include <gtk/gtk.h>

#include <string_view>

#include "commands/call.h"

namespace tvk {

// open → path, list of paths or null; save → path or null;
// message → null; confirm and ask → true or false.
void run_dialog(GtkWindow* parent, std::string_view operation, const Json& args, Reply reply);

}  // namespace tvk

// One running host per user. The session bus is the user's, so a later
// launch can only reach a host of the same user; it hands its arguments over
// whole, as a list, and ends.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <string>
#include <vector>

#include "core/glib_ptr.h"

namespace tvk {

// In the running host: adds the action a later launch activates. `on_args`
// gets that launch's arguments, on the UI thread. Call before registering.
SignalConnection accept_hand_over(GtkApplication* app,
                                  std::function<void(const std::vector<std::string>&)> on_args);

// In a later launch, once registration found the running host.
void hand_over(GtkApplication* app, const std::vector<std::string>& args);

}  // namespace tvk

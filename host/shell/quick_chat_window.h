// The small always-on-top quick-chat window that Alt+L toggles.
#pragma once

#include <cstdint>

#include "config/app_config.h"
#include "shell/window_list.h"

namespace tvk {

WindowConfig quick_chat_window_config();

// Absent -> created and shown; shown -> hidden; hidden -> shown and focused.
// Visibility alone decides. `user_time` is the key press's timestamp, so the
// window manager lets the window take the focus. Never fails outward.
void toggle_quick_chat(WindowList& windows, std::uint32_t user_time);

}  // namespace tvk

// Gets work back onto the UI thread by posting, never by waiting.
#pragma once

#include <functional>

namespace tvk {

// Runs `job` on the GTK main loop soon. Callable from any thread; jobs run in
// the order they were posted.
void post_to_ui(std::function<void()> job);

// True on the thread that runs the GTK main loop.
bool on_ui_thread();

}  // namespace tvk

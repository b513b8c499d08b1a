// One window of the shell: its GTK window, its web view and the events
// waiting to go to its page.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>

#include "core/glib_ptr.h"
#include "shell/event_batch.h"

namespace tvk {

struct Window {
  std::string label;
  GtkWindow* gtk = nullptr;  // owned by the application
  WebKitWebView* view = nullptr;
  EventBatch events;
  bool flush_scheduled = false;
  SignalConnection on_message;
  SignalConnection on_destroy;
};

}  // namespace tvk

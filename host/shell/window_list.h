// The shell's windows, each with its page view, in the order they were made.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "shell/shell_window.h"

namespace tvk {

class WindowList {
public:
  // A message from a window's page, on the UI thread.
  using MessageHandler =
      std::function<void(const std::shared_ptr<Window>&, JSCValue*, WebKitScriptMessageReply*)>;

  // Files dropped on a window's page from another application, on the UI thread.
  using DropHandler = std::function<void(const std::shared_ptr<Window>&, std::vector<std::string> paths,
                                         double x, double y)>;

  WindowList(MessageHandler on_message, DropHandler on_drop)
      : on_message_(std::move(on_message)), on_drop_(std::move(on_drop)) {}
  ~WindowList() { disconnect(); }
  WindowList(const WindowList&) = delete;
  WindowList& operator=(const WindowList&) = delete;

  // Set once the application and its web context exist, before any open().
  void attach(GtkApplication* app, WebKitWebContext* context, bool automation);

  void open(const WindowConfig& wc);
  Window* find(std::string_view label);
  WebKitWebView* main_view();
  // Shows main, out of the dock if need be, in front.
  void raise_main();

  std::vector<std::shared_ptr<Window>>& all() { return windows_; }

  // Ends every window's handlers; for the shell's teardown.
  void disconnect();

private:
  MessageHandler on_message_;
  DropHandler on_drop_;
  GtkApplication* app_ = nullptr;
  WebKitWebContext* context_ = nullptr;
  bool automation_ = false;
  std::vector<std::shared_ptr<Window>> windows_;
};

}  // namespace tvk

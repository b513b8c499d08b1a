// The setup step after the main window exists: the tray icon, then Alt+L,
// whose presses toggle the quick-chat window.
#pragma once

#include <memory>

#include "core/result.h"
#include "platform/global_shortcut.h"
#include "platform/tray_icon.h"
#include "shell/app_shell.h"

namespace tvk {

// What the setup step makes; it lives to the end of the process.
struct DesktopIntegration {
  platform::TrayIcons trays;
  std::unique_ptr<platform::GlobalShortcut> shortcut;
};

// The tray icon first; its failure means Alt+L is not tried. Returns the
// first error met. UI thread, once.
Result<void> setup_app(Shell& shell, DesktopIntegration& desktop);

// The shortcut's handler: a press toggles the quick-chat window, a release
// does nothing.
void on_quick_chat_shortcut(Shell& shell, const platform::ShortcutEvent& event);

}  // namespace tvk

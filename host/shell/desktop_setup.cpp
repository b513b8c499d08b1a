/*
 * Adds the tray icon, then registers the Alt+L shortcut that toggles the quick-chat window; a tray
 * failure returns before the shortcut is registered.
 */
#include "shell/desktop_setup.h"

#include <fmt/format.h>

#include "product.h"

namespace tvk {

Result<void> setup_app(Shell& shell, DesktopIntegration& desktop) {
  TRY_VOID(desktop.trays.add(platform::kMainTrayId, product::kProductName, product::kPackageName,
                             fmt::format("{}\nSavings: $0.00", product::kProductName)));
  // The callback keeps this pointer, so the shell must outlive the shortcut.
  Shell* app = &shell;
  TRY(auto shortcut, platform::GlobalShortcut::register_shortcut(
                         "Alt+L", [app](const platform::ShortcutEvent& event) { on_quick_chat_shortcut(*app, event); }));
  desktop.shortcut = std::move(shortcut);
  return {};
}

void on_quick_chat_shortcut(Shell& shell, const platform::ShortcutEvent& event) {
  // Acting on the press alone keeps a release from toggling the window back.
  if (event.state == platform::ShortcutState::pressed) shell.toggle_quick_chat(event.time);
}

}  // namespace tvk

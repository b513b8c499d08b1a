/*
 * Shows, hides or creates one window that is found again by its fixed label. Hiding leaves it in
 * the WindowList, so the next toggle brings back the same page instead of loading it anew.
 */
#include "shell/quick_chat_window.h"

namespace tvk {

namespace {

constexpr const char* kLabel = "quickchat";

}  // namespace

// Being undecorated yet resizable makes WindowList::open add resize grips.
WindowConfig quick_chat_window_config() {
  return WindowConfig{.label = kLabel,
                      .url = "/quickchat",
                      .title = "QuickChat",
                      .width = 400,
                      .height = 280,
                      .min_width = 320,
                      .min_height = 200,
                      .center = true,
                      .decorations = false,
                      .resizable = true,
                      .minimizable = false,
                      .maximizable = false,
                      .always_on_top = true,
                      .skip_taskbar = true};
}

void toggle_quick_chat(WindowList& windows, std::uint32_t user_time) {
  if (Window* window = windows.find(kLabel)) {
    GtkWidget* widget = GTK_WIDGET(window->gtk);
    // This is GTK's own visible flag: a window covered by others still counts as visible and gets
    // hidden.
    if (gtk_widget_get_visible(widget)) {
      gtk_widget_hide(widget);
      return;
    }
    gtk_widget_show(widget);
    gtk_window_present_with_time(window->gtk, user_time);
    return;
  }
  windows.open(quick_chat_window_config());
  // open returns nothing, so the new window is looked up again before it is presented.
  if (Window* made = windows.find(kLabel)) gtk_window_present_with_time(made->gtk, user_time);
}

}  // namespace tvk

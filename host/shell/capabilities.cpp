/*
 * Decides by a fixed table whether a window may make a plugin call, and words the refusal.
 * is_granted first checks the window and its content, then splits the name into service and
 * operation and looks the pair up; whatever matches no entry is refused. The table is constant and
 * nothing is remembered between calls, so the answer rests on the three arguments alone.
 */
#include "shell/capabilities.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

namespace tvk {

namespace {

struct Grant {
  std::string_view service;
  // Refers to an array that lives as long as the kGranted entry initialised from it; a Grant
  // assigned from a temporary list would be left dangling.
  std::initializer_list<std::string_view> operations;
};

// Granted to both windows. Operations not listed (the updater, the global
// shortcut, window and web-view setters, launching programs) are refused.
const Grant kGranted[] = {
    {"app", {"name", "version", "identifier", "bundle_type", "shell_version", "register_listener",
             "remove_listener"}},
    {"event", {"listen", "unlisten", "emit", "emit_to"}},
    {"window",
     {"show", "hide", "close", "minimize", "unminimize", "toggle_maximize", "center", "set_position",
      "set_size", "set_focus", "start_dragging", "double_click_toggle_maximize", "create", "title",
      "theme", "scale_factor", "inner_position", "outer_position", "inner_size", "outer_size",
      "is_maximized", "is_minimized", "is_maximizable", "is_minimizable", "is_resizable", "is_closable",
      "is_decorated", "is_enabled", "is_focused", "is_fullscreen", "is_visible", "is_always_on_top",
      "get_all_windows", "current_monitor", "primary_monitor", "available_monitors",
      "monitor_from_point", "cursor_position"}},
    {"webview", {"create_webview_window", "get_all_webviews", "webview_position", "webview_size",
                 "toggle_devtools"}},
    {"dialog", {"open", "save", "message", "confirm", "ask"}},
    {"shell", {"open"}},
    {"sql", {"load", "execute", "select", "close"}},
    {"menu", {"new", "append", "prepend", "insert", "remove", "remove_at", "items", "get", "popup",
              "create_default", "set_as_app_menu", "set_as_window_menu", "set_as_help_menu_for_nsapp",
              "set_as_windows_menu_for_nsapp", "text", "set_text", "is_enabled", "set_enabled",
              "set_accelerator", "is_checked", "set_checked", "set_icon"}},
    {"tray", {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
              "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click"}},
    {"image", {"new", "from_bytes", "from_path", "rgba", "size"}},
    {"path", {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
              "is_absolute"}},
    {"resources", {"close"}},
};

}  // namespace

bool is_granted(std::string_view name, std::string_view window_label, bool local_content) {
  if (!local_content || (window_label != "main" && window_label != "quickchat")) return false;
  constexpr std::string_view kPrefix = "plugin:";
  if (!name.starts_with(kPrefix)) return false;
  name.remove_prefix(kPrefix.size());
  // For "plugin:window|show" the prefix is gone by now and the bar stands at 6, which gives
  // "window" and "show"; a name with no bar is refused.
  auto bar = name.find('|');
  if (bar == std::string_view::npos) return false;
  std::string_view service = name.substr(0, bar);
  std::string_view operation = name.substr(bar + 1);
  // Kept out of the table because its answer depends on the window: main may exit the process,
  // quickchat may not.
  if (service == "process") return operation == "exit" && window_label == "main";
  for (const Grant& grant : kGranted) {
    if (grant.service != service) continue;
    // The first row for a service settles the answer, so a second row with the same service would
    // have no effect.
    return std::find(grant.operations.begin(), grant.operations.end(), operation) != grant.operations.end();
  }
  return false;
}

std::string not_allowed_text(std::string_view name) {
  return fmt::format("Command {} not allowed by ACL", name);
}

}  // namespace tvk

/*
 * Turns an operation name and its JSON arguments into GTK and GDK calls and gives the result back
 * as JSON. window_operation tries the names that act on or describe one window; a name it doesn't
 * know goes on to monitor_operation, which covers monitors and the cursor and ends in an error if
 * the name is unknown there too. Actions answer null, while queries return from their own branch.
 * No state is kept here between calls.
 */
#include "shell/window_ops.h"

#include <fmt/format.h>
#include "shell/service_args.h"

namespace tvk {

namespace {

Json xy(int x, int y) { return Json{{"x", x}, {"y", y}}; }
Json size(int w, int h) { return Json{{"width", w}, {"height", h}}; }

// A window has no GdkWindow until it is realized; the empty set of flags then makes the minimized,
// fullscreen and always-on-top queries answer false.
GdkWindowState state_of(GtkWindow* window) {
  GdkWindow* gdk = gtk_widget_get_window(GTK_WIDGET(window));
  return gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
}

void toggle_maximize(GtkWindow* window) {
  if (gtk_window_is_maximized(window)) {
    gtk_window_unmaximize(window);
  } else {
    gtk_window_maximize(window);
  }
}

void start_move_drag(GtkWindow* window) {
  GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window));
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
  int x = 0, y = 0;
  gdk_device_get_position(pointer, nullptr, &x, &y);
  // GTK returns a copy of the event, which must be freed here, or null when no event is being
  // handled; GDK_CURRENT_TIME then takes the place of its time.
  GdkEvent* event = gtk_get_current_event();
  guint32 time = event ? gdk_event_get_time(event) : GDK_CURRENT_TIME;
  if (event) gdk_event_free(event);
  gtk_window_begin_move_drag(window, GDK_BUTTON_PRIMARY, x, y, time);
}

Json monitor_json(GdkMonitor* monitor) {
  // Having no monitor is a normal outcome for the callers and becomes JSON null.
  if (!monitor) return nullptr;
  GdkRectangle area;
  gdk_monitor_get_geometry(monitor, &area);
  const char* model = gdk_monitor_get_model(monitor);
  return Json{{"name", model ? Json(model) : Json(nullptr)},
              {"position", xy(area.x, area.y)},
              {"size", size(area.width, area.height)},
              {"scaleFactor", gdk_monitor_get_scale_factor(monitor)}};
}

}  // namespace

Result<Json> window_operation(GtkWindow* window, std::string_view op, const Json& args) {
  GtkWidget* widget = GTK_WIDGET(window);
  GdkWindowState state = state_of(window);
  if (op == "show") {
    gtk_widget_show(widget);
  } else if (op == "hide") {
    gtk_widget_hide(widget);
  } else if (op == "close") {
    // Asks for a close as the title bar's button does, so a delete-event handler can still keep
    // the window open.
    gtk_window_close(window);
  } else if (op == "minimize") {
    gtk_window_iconify(window);
  } else if (op == "unminimize") {
    gtk_window_deiconify(window);
  } else if (op == "toggle_maximize" || op == "double_click_toggle_maximize") {
    toggle_maximize(window);
  } else if (op == "center") {
    gtk_window_set_position(window, GTK_WIN_POS_CENTER_ALWAYS);
    gtk_window_set_position(window, GTK_WIN_POS_NONE);
  } else if (op == "set_position") {
    gtk_window_move(window, int_arg(args, "x", 0), int_arg(args, "y", 0));
  } else if (op == "set_size") {
    // gtk_window_resize requires sizes above zero, so the number given beside each name is 1,
    // where set_position uses 0.
    gtk_window_resize(window, int_arg(args, "width", 1), int_arg(args, "height", 1));
  } else if (op == "set_focus") {
    gtk_window_present(window);
  } else if (op == "start_dragging") {
    start_move_drag(window);
  } else if (op == "title") {
    const char* title = gtk_window_get_title(window);
    return Json(title ? title : "");
  } else if (op == "theme") {
    // g_object_get writes a gboolean, which is an int, through the pointer; a C++ bool would be
    // too small for it.
    gboolean dark = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &dark, nullptr);
    return Json(dark ? "dark" : "light");
  } else if (op == "scale_factor") {
    return Json(gtk_widget_get_scale_factor(widget));
  } else if (op == "inner_position" || op == "outer_position") {
    int x = 0, y = 0;
    gtk_window_get_position(window, &x, &y);
    return xy(x, y);
  } else if (op == "inner_size" || op == "outer_size") {
    int w = 0, h = 0;
    gtk_window_get_size(window, &w, &h);
    return size(w, h);
  } else if (op == "is_maximized") {
    return Json(static_cast<bool>(gtk_window_is_maximized(window)));
  } else if (op == "is_minimized") {
    return Json((state & GDK_WINDOW_STATE_ICONIFIED) != 0);
  } else if (op == "is_maximizable" || op == "is_resizable") {
    return Json(static_cast<bool>(gtk_window_get_resizable(window)));
  } else if (op == "is_minimizable") {
    return Json(true);  // GTK windows have no flag against minimizing
  } else if (op == "is_closable") {
    return Json(static_cast<bool>(gtk_window_get_deletable(window)));
  } else if (op == "is_enabled") {
    return Json(static_cast<bool>(gtk_widget_get_sensitive(widget)));
  } else if (op == "is_decorated") {
    return Json(static_cast<bool>(gtk_window_get_decorated(window)));
  } else if (op == "is_focused") {
    return Json(static_cast<bool>(gtk_window_is_active(window)));
  } else if (op == "is_fullscreen") {
    return Json((state & GDK_WINDOW_STATE_FULLSCREEN) != 0);
  } else if (op == "is_visible") {
    return Json(static_cast<bool>(gtk_widget_get_visible(widget)));
  } else if (op == "is_always_on_top") {
    return Json((state & GDK_WINDOW_STATE_ABOVE) != 0);
  } else {
    return monitor_operation(window, op, args);
  }
  // Reached by the actions only. They don't wait for the window manager, so a state query made
  // right after one may still show the old state.
  return Json(nullptr);
}

Result<Json> monitor_operation(GtkWindow* window, std::string_view op, const Json& args) {
  // The window may be null here: the default display then serves, and current_monitor answers
  // null.
  GdkDisplay* display = window ? gtk_widget_get_display(GTK_WIDGET(window)) : gdk_display_get_default();
  if (op == "current_monitor") {
    GdkWindow* gdk = window ? gtk_widget_get_window(GTK_WIDGET(window)) : nullptr;
    return monitor_json(gdk ? gdk_display_get_monitor_at_window(display, gdk) : nullptr);
  }
  if (op == "primary_monitor") {
    GdkMonitor* primary = gdk_display_get_primary_monitor(display);
    // A display may have no primary monitor; the first one then stands in, and with no monitors at
    // all the answer is null.
    return monitor_json(primary ? primary : gdk_display_get_monitor(display, 0));
  }
  if (op == "available_monitors") {
    Json list = Json::array();
    for (int i = 0, n = gdk_display_get_n_monitors(display); i < n; ++i) {
      list.push_back(monitor_json(gdk_display_get_monitor(display, i)));
    }
    return list;
  }
  if (op == "monitor_from_point") {
    return monitor_json(gdk_display_get_monitor_at_point(display, int_arg(args, "x", 0), int_arg(args, "y", 0)));
  }
  if (op == "cursor_position") {
    int x = 0, y = 0;
    gdk_device_get_position(gdk_seat_get_pointer(gdk_display_get_default_seat(display)), nullptr, &x, &y);
    return xy(x, y);
  }
  return Error::format("window operation {} is not available in this build yet", op);
}

}  // namespace tvk

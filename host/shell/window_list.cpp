/*
 * Creates the application's windows, each with its web view, and keeps them in a list searched by
 * label. attach must come before the first open, which uses the application and context it stores.
 * A window leaves the list when GTK destroys it, not when it is hidden. Page messages and file
 * drops are passed on to the list's callbacks together with the window they came from.
 */
#include "shell/window_list.h"

#include "shell/page_view.h"
#include "shell/window_frame.h"

namespace tvk {

namespace {

// What the window manager is asked beyond size and frame. GTK has no flag
// against minimizing or maximizing; the window's allowed functions say it.
void apply_window_rules(GtkWindow* window, const WindowConfig& wc) {
  if (wc.always_on_top) {
    gtk_window_set_keep_below(window, FALSE);
    gtk_window_set_keep_above(window, TRUE);
  }
  if (wc.skip_taskbar) gtk_window_set_skip_taskbar_hint(window, TRUE);
  // With both allowed there is nothing to restrict, and the early realize is avoided.
  if (wc.minimizable && wc.maximizable) return;
  // The allowed functions are set on the GdkWindow, which does not exist until the widget is
  // realized.
  gtk_widget_realize(GTK_WIDGET(window));
  int functions = GDK_FUNC_MOVE | GDK_FUNC_CLOSE;
  if (wc.resizable) functions |= GDK_FUNC_RESIZE;
  if (wc.minimizable) functions |= GDK_FUNC_MINIMIZE;
  if (wc.maximizable) functions |= GDK_FUNC_MAXIMIZE;
  gdk_window_set_functions(gtk_widget_get_window(GTK_WIDGET(window)), static_cast<GdkWMFunction>(functions));
}

}  // namespace

// Ends the handlers but keeps the entries, so windows destroyed afterwards no longer call back
// into this list.
void WindowList::disconnect() {
  for (auto& window : windows_) {
    window->on_destroy.disconnect();
    window->on_message.disconnect();
  }
}

void WindowList::attach(GtkApplication* app, WebKitWebContext* context, bool automation) {
  app_ = app;
  context_ = context;
  automation_ = automation;
}

// Does not check whether the label is taken; with two alike, find returns the first.
void WindowList::open(const WindowConfig& wc) {
  auto window = std::make_shared<Window>();
  window->label = wc.label;
  // The handlers hold the window weakly. A strong pointer would form a cycle, since the window
  // owns the connections to them, and they would keep it alive after it left the list.
  std::weak_ptr<Window> weak = window;
  PageView page = make_page_view(context_, window->label, automation_,
                                 [this, weak](JSCValue* value, WebKitScriptMessageReply* reply) {
                                   if (auto w = weak.lock()) on_message_(w, value, reply);
                                 },
                                 [this, weak](std::vector<std::string> paths, double x, double y) {
                                   if (auto w = weak.lock()) on_drop_(w, std::move(paths), x, y);
                                 });
  window->view = page.view;
  window->on_message = std::move(page.on_message);
  GtkWidget* gtk_window = gtk_application_window_new(app_);
  window->gtk = GTK_WINDOW(gtk_window);
  gtk_window_set_title(window->gtk, wc.title.c_str());
  gtk_window_set_default_size(window->gtk, wc.width, wc.height);
  if (wc.center) gtk_window_set_position(window->gtk, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(window->gtk, wc.decorations);
  gtk_window_set_resizable(window->gtk, wc.resizable);
  // One limit is enough to set the hint; the other is then passed on as configured, 0 meaning no
  // minimum of ours.
  if (wc.min_width > 0 || wc.min_height > 0) {
    GdkGeometry hints{};
    hints.min_width = wc.min_width;
    hints.min_height = wc.min_height;
    gtk_window_set_geometry_hints(window->gtk, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  GtkWidget* content = GTK_WIDGET(window->view);
  if (!wc.decorations && wc.resizable) content = wrap_with_resize_grips(window->gtk, content);
  gtk_container_add(GTK_CONTAINER(gtk_window), content);
  if (wc.maximized) gtk_window_maximize(window->gtk);
  apply_window_rules(window->gtk, wc);

  window->on_destroy = connect_signal<void, GtkWidget*>(gtk_window, "destroy", [this, weak](GtkWidget*) {
    // This strong pointer keeps the Window, and with it the connection now being served, alive
    // until the erase is done.
    auto w = weak.lock();
    std::erase(windows_, w);
  });
  windows_.push_back(window);

  // "/index.html" is loaded as "/", so the page sees the root path as its location.
  std::string path = wc.url == "/index.html" ? "/" : wc.url;
  webkit_web_view_load_uri(window->view, (std::string(page_origin()) + path).c_str());
  gtk_widget_show_all(gtk_window);
}

// The pointer is borrowed from the list and is valid only until that window is destroyed, so look
// it up again instead of storing it.
Window* WindowList::find(std::string_view label) {
  for (auto& w : windows_) {
    if (w->label == label) return w.get();
  }
  return nullptr;
}

WebKitWebView* WindowList::main_view() {
  Window* main = find("main");
  return main ? main->view : nullptr;
}

// Covers a hidden as well as a minimized main window, and does nothing when there is none.
void WindowList::raise_main() {
  if (Window* main = find("main")) {
    gtk_widget_show(GTK_WIDGET(main->gtk));
    gtk_window_deiconify(main->gtk);
    gtk_window_present(main->gtk);
  }
}

}  // namespace tvk

/*
 * Lays eight invisible event boxes over a window's content and turns a press on one into a resize
 * drag run by the window manager. Each box gets its handlers from one row of a constant table, and
 * a single handler on the window hides or shows them all when its state changes. The returned
 * overlay already holds the content, so the caller adds the overlay to the window in its place.
 */
#include "shell/window_frame.h"

#include "core/glib_ptr.h"

namespace tvk {

namespace {

// Thickness of an edge grip in pixels; a corner is twice that each way, 12 by 12, to be easier to
// hit.
constexpr int kGrip = 6;

struct Grip {
  GdkWindowEdge edge;
  GtkAlign halign, valign;
  int width, height;  // -1: stretch along that side
  const char* cursor;
};

// The order matters: later overlays lie above earlier ones, so the corners must follow the edges
// to win where they overlap. The handlers keep references to these rows, which works because the
// table lives as long as the program.
constexpr Grip kGrips[] = {
    {GDK_WINDOW_EDGE_NORTH, GTK_ALIGN_FILL, GTK_ALIGN_START, -1, kGrip, "n-resize"},
    {GDK_WINDOW_EDGE_SOUTH, GTK_ALIGN_FILL, GTK_ALIGN_END, -1, kGrip, "s-resize"},
    {GDK_WINDOW_EDGE_WEST, GTK_ALIGN_START, GTK_ALIGN_FILL, kGrip, -1, "w-resize"},
    {GDK_WINDOW_EDGE_EAST, GTK_ALIGN_END, GTK_ALIGN_FILL, kGrip, -1, "e-resize"},
    {GDK_WINDOW_EDGE_NORTH_WEST, GTK_ALIGN_START, GTK_ALIGN_START, 2 * kGrip, 2 * kGrip, "nw-resize"},
    {GDK_WINDOW_EDGE_NORTH_EAST, GTK_ALIGN_END, GTK_ALIGN_START, 2 * kGrip, 2 * kGrip, "ne-resize"},
    {GDK_WINDOW_EDGE_SOUTH_WEST, GTK_ALIGN_START, GTK_ALIGN_END, 2 * kGrip, 2 * kGrip, "sw-resize"},
    {GDK_WINDOW_EDGE_SOUTH_EAST, GTK_ALIGN_END, GTK_ALIGN_END, 2 * kGrip, 2 * kGrip, "se-resize"},
};

gboolean on_press(GtkWidget* box, GdkEventButton* event, const Grip& grip) {
  // GTK also sends separate double and triple press events; only the plain primary press may start
  // a drag.
  if (event->type != GDK_BUTTON_PRESS || event->button != GDK_BUTTON_PRIMARY) return FALSE;
  auto* window = GTK_WINDOW(gtk_widget_get_toplevel(box));
  gtk_window_begin_resize_drag(window, grip.edge, static_cast<int>(event->button),
                               static_cast<int>(event->x_root), static_cast<int>(event->y_root),
                               event->time);
  // TRUE ends the handling here, so the press does not travel on to other widgets.
  return TRUE;
}

void on_realize(GtkWidget* box, const Grip& grip) {
  // With an invisible event box this is the parent's window, not the box's own, so the cursor
  // cannot simply be set on it.
  GdkWindow* gdk = gtk_widget_get_window(box);
  GdkCursor* cursor = gdk_cursor_new_from_name(gtk_widget_get_display(box), grip.cursor);
  // An input-only event box has its own GdkWindow; find it among the children.
  for (GList* l = gdk_window_peek_children(gdk); l; l = l->next) {
    gpointer owner = nullptr;
    gdk_window_get_user_data(GDK_WINDOW(l->data), &owner);
    if (owner == box) gdk_window_set_cursor(GDK_WINDOW(l->data), cursor);
  }
  // Each GdkWindow holds its own reference to the cursor, so ours can go. The name lookup may give
  // null when the theme lacks the cursor.
  if (cursor) g_object_unref(cursor);
}

// Either state is enough to hide the grips, and they return once both are gone. The handler
// returns FALSE so that others still see the event.
gboolean on_state(GdkEventWindowState* event, GtkWidget* overlay) {
  bool hide = event->new_window_state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN);
  GList* children = gtk_container_get_children(GTK_CONTAINER(overlay));
  for (GList* l = children; l; l = l->next) {
    // Picks out the grips by widget type, so the content must not itself be an event box or it
    // would be hidden too.
    if (GTK_IS_EVENT_BOX(l->data)) gtk_widget_set_visible(GTK_WIDGET(l->data), !hide);
  }
  g_list_free(children);
  return FALSE;
}

}  // namespace

GtkWidget* wrap_with_resize_grips(GtkWindow* window, GtkWidget* content) {
  GtkWidget* overlay = gtk_overlay_new();
  gtk_container_add(GTK_CONTAINER(overlay), content);
  for (const Grip& grip : kGrips) {
    GtkWidget* box = gtk_event_box_new();
    gtk_event_box_set_visible_window(GTK_EVENT_BOX(box), FALSE);
    gtk_event_box_set_above_child(GTK_EVENT_BOX(box), TRUE);
    gtk_widget_set_halign(box, grip.halign);
    gtk_widget_set_valign(box, grip.valign);
    gtk_widget_set_size_request(box, grip.width, grip.height);
    gtk_widget_add_events(box, GDK_BUTTON_PRESS_MASK);
    // The grips' handlers use the grip's constants and its own widget only.
    connect_signal<gboolean, GtkWidget*, GdkEventButton*>(
        box, "button-press-event", [&grip](GtkWidget* b, GdkEventButton* event) { return on_press(b, event, grip); })
        .release();
    // The box's input window is created by the default realize handler, so the cursor can only be
    // set after that has run.
    connect_signal<void, GtkWidget*>(
        box, "realize", [&grip](GtkWidget* b) { on_realize(b, grip); }, SignalOrder::after_default)
        .release();
    gtk_overlay_add_overlay(GTK_OVERLAY(overlay), box);
    gtk_overlay_set_overlay_pass_through(GTK_OVERLAY(overlay), box, FALSE);
  }
  // The overlay lives inside the window, as long as the handler can run.
  connect_signal<gboolean, GtkWidget*, GdkEventWindowState*>(
      window, "window-state-event", [overlay](GtkWidget*, GdkEventWindowState* event) { return on_state(event, overlay); })
      .release();
  return overlay;
}

}  // namespace tvk

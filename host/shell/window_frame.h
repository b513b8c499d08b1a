#pragma once

#include <gtk/gtk.h>

namespace tvk {

// A frameless window has no borders to drag. Thin input-only grips along the
// edges and corners start a resize; they step aside while maximized.
GtkWidget* wrap_with_resize_grips(GtkWindow* window, GtkWidget* content);

}  // namespace tvk

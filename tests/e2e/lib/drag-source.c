// A small X window that offers the files named on its command line as a drag
// (text/uri-list), for tests that drop files from outside into the app.
// Prints "ready" once shown and ends when the drag is over.
#include <gtk/gtk.h>
#include <stdio.h>

static gchar** uris;

static void on_get(GtkWidget* w, GdkDragContext* c, GtkSelectionData* data, guint info, guint time, gpointer u) {
  (void)w, (void)c, (void)info, (void)time, (void)u;
  gtk_selection_data_set_uris(data, uris);
}

static gboolean on_shown(GtkWidget* w, GdkEvent* e, gpointer u) {
  (void)w, (void)e, (void)u;
  printf("ready\n");
  fflush(stdout);
  return FALSE;
}

static void on_end(GtkWidget* w, GdkDragContext* c, gpointer u) {
  (void)w, (void)c, (void)u;
  gtk_main_quit();
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  uris = g_new0(gchar*, argc);
  for (int i = 1; i < argc; i++) uris[i - 1] = g_filename_to_uri(argv[i], NULL, NULL);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "tvk-drag-source");
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 80);
  gtk_window_set_keep_above(GTK_WINDOW(window), TRUE);
  GtkWidget* source = gtk_button_new_with_label("files");
  gtk_drag_source_set(source, GDK_BUTTON1_MASK, NULL, 0, GDK_ACTION_COPY);
  gtk_drag_source_add_uri_targets(source);
  g_signal_connect(source, "drag-data-get", G_CALLBACK(on_get), NULL);
  g_signal_connect(source, "drag-end", G_CALLBACK(on_end), NULL);
  g_signal_connect(window, "map-event", G_CALLBACK(on_shown), NULL);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_container_add(GTK_CONTAINER(window), source);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}

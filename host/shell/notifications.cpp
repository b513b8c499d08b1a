/*
 * Settles a page's notification permission requests and forwards its notifications over D-Bus. A
 * request from our own origin is answered straight from the remembered file when that holds an
 * answer; otherwise it joins the pending() list, and the first one in opens the question. The
 * reply to that question stores the answer, updates the web context and then settles every waiting
 * request. At start-up the same file seeds the context's permission list.
 */
#include "shell/notifications.h"

#include <gio/gio.h>
#include <glib.h>
#include <gtk/gtk.h>

#include <string>
#include <string_view>
#include <vector>

#include "product.h"
#include "shell/dialogs.h"
#include "core/glib_ptr.h"
#include "shell/page_view.h"

namespace tvk {

// The match is exact: "granted" followed by a newline gives nothing, just as a missing file does,
// and the user is then asked again.
std::optional<bool> read_notification_answer(const std::string& file) {
  gchar* raw = nullptr;
  if (!g_file_get_contents(file.c_str(), &raw, nullptr, nullptr)) return std::nullopt;
  std::string text(raw);
  g_free(raw);
  if (text == "granted") return true;
  if (text == "denied") return false;
  return std::nullopt;
}

bool write_notification_answer(const std::string& file, bool granted) {
  // The folder may not exist yet on a first run. A failure to make it is not checked here because
  // the write below then fails and returns false.
  GCharPtr folder(g_path_get_dirname(file.c_str()));
  g_mkdir_with_parents(folder.get(), 0700);
  return g_file_set_contents(file.c_str(), granted ? "granted" : "denied", -1, nullptr);
}

namespace {

std::string answer_file() {
  GCharPtr path(g_build_filename(g_get_user_data_dir(), product::kIdentifier, "notification-permission", nullptr));
  return path.get();
}

// Looks at the user's first preferred language only: "nb_NO.UTF-8" gives Norwegian texts, while
// "en_GB" or an empty list gives English ones.
bool norwegian() {
  const gchar* const* names = g_get_language_names();
  std::string_view first = names && names[0] ? names[0] : "";
  return first.starts_with("nb") || first.starts_with("no") || first.starts_with("nn");
}

bool view_on_own_origin(WebKitWebView* view) {
  const char* uri = webkit_web_view_get_uri(view);
  return uri && is_own_origin(uri);
}

// Requests that wait for the one question on screen; both windows may ask at once.
std::vector<WebKitPermissionRequest*>& pending() {
  static std::vector<WebKitPermissionRequest*> list;
  return list;
}

// Our origin goes into either the allowed or the denied list, and the other list stays null.
// g_list_free releases only the list cells, so the origin is released separately.
void set_context_permissions(WebKitWebContext* context, bool granted) {
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri((std::string(page_origin()) + "/").c_str());
  GList* list = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, granted ? list : nullptr, granted ? nullptr : list);
  g_list_free(list);
  webkit_security_origin_unref(origin);
}

// Gives one answer to all waiting requests and drops the reference on_permission_request took for
// each. The list must end up empty, since its size decides whether the next request opens a
// question.
void answer_pending(bool granted) {
  for (WebKitPermissionRequest* request : pending()) {
    if (granted) webkit_permission_request_allow(request);
    else webkit_permission_request_deny(request);
    g_object_unref(request);
  }
  pending().clear();
}

gboolean on_permission_request(WebKitWebView* view, WebKitPermissionRequest* request, gpointer) {
  // FALSE leaves other kinds of request, such as camera or location, to WebKit's own handling.
  if (!WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(request)) return FALSE;
  if (!view_on_own_origin(view)) {
    webkit_permission_request_deny(request);
    return TRUE;
  }
  // The file is read at each request, so an answer given in one window also holds for later
  // requests in another.
  if (auto remembered = read_notification_answer(answer_file())) {
    if (*remembered) webkit_permission_request_allow(request);
    else webkit_permission_request_deny(request);
    return TRUE;
  }
  // The answer comes after this handler has returned, so the request needs a reference of its own
  // until answer_pending releases it.
  pending().push_back(WEBKIT_PERMISSION_REQUEST(g_object_ref(request)));
  // A size above one means a question is already open: the second request makes it 2, and its
  // reply will settle both.
  if (pending().size() > 1) return TRUE;
  const bool nb = norwegian();
  Json args{{"title", product::kProductName},
            {"message", nb ? "Vil du at appen skal vise varsler på skrivebordet, for eksempel når saldoen blir lav?"
                           : "Allow the app to show desktop notifications, for example when your balance runs low?"},
            {"okLabel", nb ? "Tillat" : "Allow"},
            {"cancelLabel", nb ? "Ikke tillat" : "Don't allow"}};
  auto* parent = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  WebKitWebContext* context = webkit_web_view_get_context(view);
  run_dialog(parent, "ask", args, Reply([context](bool ok, Json answer) {
               // Only an explicit yes grants. A failed dialog or an answer that is not a boolean
               // counts as no, and that no is stored too.
               const bool granted = ok && answer.is_boolean() && answer.get<bool>();
               // A failed write is only logged: the waiting requests still get this answer.
               if (!write_notification_answer(answer_file(), granted)) {
                 g_warning("notification permission: cannot remember the answer");
               }
               set_context_permissions(context, granted);
               answer_pending(granted);
             }));
  return TRUE;
}

// Getting the bus blocks, but the Notify call does not: its result arrives in the callback, which
// only logs a failure. Nothing is reported back to the page.
void send_to_notification_service(const char* title, const char* body) {
  GError* raw_error = nullptr;
  GObjectPtr<GDBusConnection> bus(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw_error));
  if (!bus) {
    GErrorPtr error(raw_error);
    g_warning("notification: no session bus: %s", error ? error->message : "unknown error");
    return;
  }
  // Left empty, so the notification offers no action buttons. g_variant_new consumes both
  // builders, so neither is cleared here.
  GVariantBuilder actions;
  g_variant_builder_init(&actions, G_VARIANT_TYPE("as"));
  GVariantBuilder hints;
  g_variant_builder_init(&hints, G_VARIANT_TYPE("a{sv}"));
  g_variant_builder_add(&hints, "{sv}", "desktop-entry", g_variant_new_string(product::kIdentifier));
  // In the argument tuple, 0u asks for a new notification instead of replacing one, and the final
  // -1 leaves the display time to the service.
  g_dbus_connection_call(bus.get(), "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                         "org.freedesktop.Notifications", "Notify",
                         g_variant_new("(susssasa{sv}i)", product::kProductName, 0u, product::kIdentifier,
                                       title ? title : "", body ? body : "", &actions, &hints, -1),
                         G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
                         +[](GObject* source, GAsyncResult* result, gpointer) {
                           GError* raw = nullptr;
                           GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, &raw);
                           if (reply) g_variant_unref(reply);
                           GErrorPtr error(raw);
                           if (error) g_warning("notification: the service refused it: %s", error->message);
                         },
                         nullptr);
}

gboolean on_show_notification(WebKitWebView* view, WebKitNotification* notification, gpointer) {
  // Handled here either way, so WebKit never shows one of its own.
  if (view_on_own_origin(view)) {
    send_to_notification_service(webkit_notification_get_title(notification), webkit_notification_get_body(notification));
  }
  return TRUE;
}

}  // namespace

void attach_notifications(WebKitWebView* view) {
  // One flag for the whole process: the context handler is connected with the first view only,
  // while the two view signals below are connected for each view.
  static bool context_done = false;
  if (!context_done) {
    context_done = true;
    g_signal_connect(webkit_web_view_get_context(view), "initialize-notification-permissions",
                     G_CALLBACK(+[](WebKitWebContext* context, gpointer) {
                       // Without a remembered answer the context is left untouched, so the page
                       // can still ask.
                       if (auto remembered = read_notification_answer(answer_file())) {
                         set_context_permissions(context, *remembered);
                       }
                     }),
                     nullptr);
  }
  g_signal_connect(view, "permission-request", G_CALLBACK(on_permission_request), nullptr);
  g_signal_connect(view, "show-notification", G_CALLBACK(on_show_notification), nullptr);
}

}  // namespace tvk

#include "shell/page_view.h"

#include <gtk/gtk.h>
#include <filesystem>
#include <memory>

#include "shell/bridge_script.h"
#include "shell/dialogs.h"
#include "shell/notifications.h"

namespace tvk {

namespace {

// The page's alert shows a native message box and returns at once; its
// confirm waits for the answer and returns a real boolean, so both
// `if (confirm(…))` and `if (await confirm(…))` act only on a yes.
gboolean show_script_dialog(WebKitWebView* view, WebKitScriptDialog* dialog) {
  auto type = webkit_script_dialog_get_dialog_type(dialog);
  if (type != WEBKIT_SCRIPT_DIALOG_ALERT && type != WEBKIT_SCRIPT_DIALOG_CONFIRM) return FALSE;
  auto* parent = GTK_WINDOW(gtk_widget_get_toplevel(GTK_WIDGET(view)));
  Json args{{"message", webkit_script_dialog_get_message(dialog)},
            {"title", gtk_window_get_title(parent) ? gtk_window_get_title(parent) : ""}};
  if (type == WEBKIT_SCRIPT_DIALOG_ALERT) {
    run_dialog(parent, "message", args, Reply([](bool, Json) {}));
    return TRUE;
  }
  webkit_script_dialog_ref(dialog);
  run_dialog(parent, "confirm", args, Reply([dialog](bool ok, Json answer) {
               webkit_script_dialog_confirm_set_confirmed(dialog, ok && answer.is_boolean() && answer.get<bool>());
               webkit_script_dialog_close(dialog);
               webkit_script_dialog_unref(dialog);
             }));
  return TRUE;
}

// The web view withholds a drag's files from the page (it shows it only an
// emptied uri-list), so the paths come from the drag's own data. WebKit
// asks for that data while the drag moves over it; the drop then hands the
// list last received for that drag to the page.
void attach_file_drop(WebKitWebView* view, FileDropHandler on_drop) {
  struct Pending {
    GdkDragContext* drag = nullptr;
    std::vector<std::string> paths;
  };
  auto pending = std::make_shared<Pending>();
  connect_signal<void, GtkWidget*, GdkDragContext*, gint, gint, GtkSelectionData*, guint, guint>(
      view, "drag-data-received",
      [pending](GtkWidget*, GdkDragContext* drag, gint, gint, GtkSelectionData* data, guint, guint) {
        GdkAtom target = gtk_selection_data_get_target(data);
        if (target != gdk_atom_intern_static_string("text/uri-list")) return;
        // A drag that starts in our own page carries a list the page wrote.
        if (gtk_drag_get_source_widget(drag) != nullptr) {
          *pending = {};
          return;
        }
        gchar** uris = gtk_selection_data_get_uris(data);
        pending->drag = drag;
        pending->paths = dropped_file_paths(uris);
        g_strfreev(uris);
      })
      .release();
  connect_signal<gboolean, GtkWidget*, GdkDragContext*, gint, gint, guint>(
      view, "drag-drop",
      [pending, on_drop = std::move(on_drop)](GtkWidget* widget, GdkDragContext* drag, gint x, gint y,
                                              guint) -> gboolean {
        auto paths = std::move(pending->paths);
        bool same_drag = pending->drag == drag;
        *pending = {};
        const char* uri = webkit_web_view_get_uri(WEBKIT_WEB_VIEW(widget));
        // Only our own page learns where a user's files are.
        if (same_drag && !paths.empty() && uri && is_own_origin(uri)) {
          double zoom = webkit_web_view_get_zoom_level(WEBKIT_WEB_VIEW(widget));
          if (zoom <= 0) zoom = 1;
          on_drop(std::move(paths), x / zoom, y / zoom);
        }
        return FALSE;  // the view still runs the page's drop events
      })
      .release();
}

}  // namespace

std::vector<std::string> dropped_file_paths(const char* const* uris) {
  std::vector<std::string> paths;
  for (; uris && *uris; ++uris) {
    gchar* host_name = nullptr;
    GCharPtr path(g_filename_from_uri(*uris, &host_name, nullptr));
    GCharPtr host(host_name);
    if (!path || (host && std::string_view(host.get()) != "localhost")) continue;
    std::error_code error;
    if (!std::filesystem::is_regular_file(path.get(), error)) continue;
    paths.emplace_back(path.get());
  }
  return paths;
}

std::string_view page_origin() {
#ifdef TVK_TEST_HOOKS
  static const bool dev_server = g_getenv("TVK_DEV_SERVER") != nullptr;
  if (dev_server) return "http://127.0.0.1:1420";
#endif
  return kPageOrigin;
}

bool is_own_origin(std::string_view uri) {
  std::string_view origin = page_origin();
  return uri.starts_with(origin) && (uri.size() == origin.size() || uri[origin.size()] == '/');
}

PageView make_page_view(WebKitWebContext* context, const std::string& window_label, bool automation,
                              PageMessageHandler on_message, FileDropHandler on_drop) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kBridgeHandler,
                                                                         kBridgeWorld);
  auto messages = connect_signal<gboolean, WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*>(
      content, "script-message-with-reply-received::tvk",
      [on_message = std::move(on_message)](WebKitUserContentManager*, JSCValue* value,
                                           WebKitScriptMessageReply* reply) -> gboolean {
        on_message(value, reply);
        return TRUE;
      });
  std::string source = bridge_script(window_label);
  // Patterns name no port; the router still checks the sender's full origin.
  std::string_view origin = page_origin();
  std::string allowed = std::string(origin.substr(0, origin.find(':', origin.find("//")))) + "/*";
  const gchar* allow[] = {allowed.c_str(), nullptr};
  WebKitUserScript* script = webkit_user_script_new_for_world(
      source.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START,
      kBridgeWorld, allow, nullptr);
  webkit_user_content_manager_add_script(content, script);
  webkit_user_script_unref(script);
  // The inbox lives in the page's own world, where answers and events are
  // delivered without a hop through the isolated one.
  std::string inbox = inbox_script();
  WebKitUserScript* inbox_user_script = webkit_user_script_new(
      inbox.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME, WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow, nullptr);
  webkit_user_content_manager_add_script(content, inbox_user_script);
  webkit_user_script_unref(inbox_user_script);

  auto* view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                            "user-content-manager", content,
                                            "is-controlled-by-automation", automation ? TRUE : FALSE,
                                            nullptr));
  g_object_unref(content);

  // The page opens in its dark theme; painting the view in that colour until
  // the page's first frame avoids a white flash.
  const GdkRGBA page_background{0x0d / 255.0, 0x11 / 255.0, 0x17 / 255.0, 1.0};
  webkit_web_view_set_background_color(view, &page_background);

  WebKitSettings* settings = webkit_web_view_get_settings(view);
  webkit_settings_set_enable_developer_extras(settings, automation);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  // The Edit menu's cut, copy and paste; the view never leaves our origin.
  webkit_settings_set_javascript_can_access_clipboard(settings, TRUE);

  // Never leave our origin: a link, a script or a dropped file that would
  // replace the page is refused, and no new web view is ever made.
  // These handlers use nothing but the view, so they live as long as it does.
  connect_signal<gboolean, WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType>(
      view, "decide-policy",
      [](WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type) -> gboolean {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
          webkit_policy_decision_ignore(decision);
          return TRUE;
        }
        if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) return FALSE;
        auto* navigation = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
        WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(navigation);
        const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
        std::string_view target = uri ? uri : "";
        if (is_own_origin(target) || target == "about:blank" || target == "about:srcdoc") {
          return FALSE;
        }
        webkit_policy_decision_ignore(decision);
        return TRUE;
      })
      .release();
  connect_signal<gboolean, WebKitWebView*, WebKitScriptDialog*>(view, "script-dialog", show_script_dialog)
      .release();
  connect_signal<GtkWidget*, WebKitWebView*, WebKitNavigationAction*>(
      view, "create", [](WebKitWebView*, WebKitNavigationAction*) -> GtkWidget* { return nullptr; })
      .release();
  attach_file_drop(view, std::move(on_drop));
  attach_notifications(view);
  return PageView{view, std::move(messages)};
}


}  // namespace tvk

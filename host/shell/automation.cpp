/*
 * Lets a WebDriver session attach to the running application: it switches automation on for the
 * web context, and when a session starts it reports the name and version and answers the session's
 * request for a view with the main window's.
 */
#include "shell/automation.h"

#include <cstdio>

#include "core/glib_ptr.h"

namespace tvk {

namespace {

struct Automation {
  std::string name;
  int major = 0, minor = 0, micro = 0;
  std::function<WebKitWebView*()> main_view;
};

}  // namespace

// main_view is called only when a session asks for its view, so this may run before the window
// exists.
void enable_automation(WebKitWebContext* context, const std::string& name, const std::string& version,
                       std::function<WebKitWebView*()> main_view) {
  auto* state = new Automation{name, 0, 0, 0, std::move(main_view)};
  // Parts that the version lacks keep their zero, so "2.5" gives 2, 5 and 0.
  std::sscanf(version.c_str(), "%d.%d.%d", &state->major, &state->minor, &state->micro);
  webkit_web_context_set_automation_allowed(context, TRUE);
  // The state lives as long as the process, as do these handlers.
  connect_signal<void, WebKitWebContext*, WebKitAutomationSession*>(
      context, "automation-started", [state](WebKitWebContext*, WebKitAutomationSession* session) {
        WebKitApplicationInfo* info = webkit_application_info_new();
        webkit_application_info_set_name(info, state->name.c_str());
        webkit_application_info_set_version(info, state->major, state->minor, state->micro);
        webkit_automation_session_set_application_info(session, info);
        webkit_application_info_unref(info);
        // The session's first browsing context is our main window.
        connect_signal<WebKitWebView*, WebKitAutomationSession*>(
            session, "create-web-view",
            [state](WebKitAutomationSession*) -> WebKitWebView* { return state->main_view(); })
            .release();
      })
      .release();
}

}  // namespace tvk

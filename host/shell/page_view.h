// A web view showing our page: the message channel in its own script world
// and the inbox for the host's answers and events in the page's world,
// the navigation policy that keeps it on our origin, native alert/confirm.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/glib_ptr.h"

namespace tvk {

inline constexpr std::string_view kPageOrigin = "app://localhost";

// The origin the windows load: the embedded page's, or, in a test-hooks build
// started with TVK_DEV_SERVER set, the development server on loopback port 1420.
std::string_view page_origin();

bool is_own_origin(std::string_view uri);

using PageMessageHandler = std::function<void(JSCValue* value, WebKitScriptMessageReply* reply)>;

// Files dropped on the view from another application: their paths and the
// drop point in page pixels.
using FileDropHandler = std::function<void(std::vector<std::string> paths, double x, double y)>;

// The local regular files a dropped text/uri-list names, in order; anything
// else in the list (other schemes, remote hosts, folders, missing files) is left out.
std::vector<std::string> dropped_file_paths(const char* const* uris);

struct PageView {
  WebKitWebView* view;           // floating, for the window to take
  SignalConnection on_message;   // the handler, for its owner to end
};

PageView make_page_view(WebKitWebContext* context, const std::string& window_label, bool automation,
                              PageMessageHandler on_message, FileDropHandler on_drop);

}  // namespace tvk

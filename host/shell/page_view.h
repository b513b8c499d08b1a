// A web view showing our page: the message channel in its own script world,
// the navigation policy that keeps it on our origin, native alert/confirm.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <string_view>

namespace tvk {

inline constexpr std::string_view kPageOrigin = "app://localhost";

bool is_own_origin(std::string_view uri);

using PageMessageHandler = std::function<void(JSCValue* value, WebKitScriptMessageReply* reply)>;

WebKitWebView* make_page_view(WebKitWebContext* context, const std::string& window_label, bool automation,
                              PageMessageHandler on_message);

}  // namespace tvk

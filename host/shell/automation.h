// Test-hooks builds only: lets WebKitWebDriver drive the real window.
#pragma once

#include <webkit2/webkit2.h>

#include <functional>
#include <string>

namespace tvk {

void enable_automation(WebKitWebContext* context, const std::string& name, const std::string& version,
                       std::function<WebKitWebView*()> main_view);

}  // namespace tvk

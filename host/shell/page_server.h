// The app:// origin: serves the packed page, with its security policy.
#pragma once

#include <webkit2/webkit2.h>

#include "config/app_config.h"

namespace tvk {

inline constexpr const char* kScheme = "app";

// Registers the scheme on `context`; `config` must outlive it.
void serve_page_scheme(WebKitWebContext* context, const AppConfig& config);

}  // namespace tvk

// The host's configuration: fixed at build time, made once at every start.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "commands/call.h"
#include "config/embedded_assets.h"
#include "core/result.h"

namespace tvk {

struct WindowConfig {
  std::string label;
  std::string url;  // path on our own origin
  std::string title;
  int width = 0, height = 0;
  int min_width = 0, min_height = 0;
  bool center = false;
  bool maximized = false;
  bool decorations = true;
  bool resizable = true;
  bool drag_drop_enabled = true;
  bool minimizable = true;
  bool maximizable = true;
  bool always_on_top = false;
  bool skip_taskbar = false;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::vector<WindowConfig> windows;   // made when the event loop is ready
  std::string content_security_policy;
  Json services;                       // per-service settings ("sql", "updater")
  std::span<const EmbeddedFile> assets;
};

// The page's content security policy, from the build-time hosts.
std::string content_security_policy();

// Runs on the configuration thread; fails only in a broken build.
Result<AppConfig> build_app_context(std::span<const EmbeddedFile> assets);

}  // namespace tvk

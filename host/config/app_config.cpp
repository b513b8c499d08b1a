/*
 * Fills one configuration value from build-time constants and the embedded file table. The policy
 * text is built first from the host names and stored beside the window and service settings. The
 * single failure is an empty file table, checked before anything else is filled.
 */
#include "config/app_config.h"

#include <fmt/format.h>

#include "product.h"

namespace tvk {

std::string content_security_policy() {
  using namespace product;
  // The shell's own page scripts are injected as user scripts, which the
  // policy does not govern, so script-src needs no hashes for them.
  return fmt::format(
      "default-src 'self'; "
      "connect-src 'self' ipc: http://ipc.localhost https://{} https://{}; "
      "script-src 'self'; "
      "style-src 'self' 'unsafe-inline' https://{}; "
      "font-src 'self' https://{} data:; "
      "img-src 'self' data: asset: http://asset.localhost; "
      "object-src 'none'; "
      "base-uri 'self'; "
      "frame-ancestors 'none'",
      kWebHost, kApiHost, kFontStylesheetHost, kFontFileHost);
}

Result<AppConfig> build_app_context(std::span<const EmbeddedFile> assets) {
  if (assets.empty()) return Error("the page's files are missing from this build");

  AppConfig config;
  config.product_name = product::kProductName;
  config.version = product::kVersion;
  config.identifier = product::kIdentifier;
  // Fields not named here keep their defaults from the struct, so the window stays minimizable and
  // maximizable. Designated initializers must follow the declaration order.
  config.windows.push_back(WindowConfig{
      .label = "main",
      .url = "/index.html",
      .title = product::kProductName,
      .width = 1200,
      .height = 800,
      .min_width = 900,
      .min_height = 600,
      .center = true,
      .maximized = true,
      .decorations = false,
      .resizable = true,
      .drag_drop_enabled = true,
  });
  config.content_security_policy = content_security_policy();
  // A braced list of pairs that each start with a string becomes a JSON object; Json::array keeps
  // the one-element lists arrays.
  config.services = Json{
      {"sql", {{"preload", Json::array({"sqlite:tvk.db"})}}},
      {"updater",
       {{"active", true},
        {"dialog", false},
        {"endpoints", Json::array({fmt::format("https://{}/api/tvk/latest.json", product::kWebHost)})},
        {"pubkey", product::kUpdaterPubkey}}},
  };
  // Only a view is stored, so the file table must outlive the configuration.
  config.assets = assets;
  return config;
}

}  // namespace tvk

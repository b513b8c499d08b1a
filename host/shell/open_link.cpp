#include "shell/open_link.h"

#include <glib.h>

#include "shell/glib_ptr.h"

namespace tvk {

Result<void> open_with_default_handler(const std::string& address) {
  if (!(address.starts_with("http://") || address.starts_with("https://") || address.starts_with("mailto:") ||
        address.starts_with("tel:"))) {
    return Error::format("Refusing to open {}: only http, https, mailto and tel addresses are opened", address);
  }
  gchar* argv[] = {const_cast<gchar*>("xdg-open"), const_cast<gchar*>(address.c_str()), nullptr};
  GError* raw = nullptr;
  if (!g_spawn_async(nullptr, argv, nullptr, G_SPAWN_SEARCH_PATH, nullptr, nullptr, nullptr, &raw)) {
    GErrorPtr error(raw);
    return Error::format("Failed to open {}: {}", address, error->message);
  }
  return {};
}

}  // namespace tvk
